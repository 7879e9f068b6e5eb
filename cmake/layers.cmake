# Each layer of src/ is one library that sees only its own headers and those of the layers it
# links. A layer's headers are reached as "<folder>/<name>.h" through an include root of its
# own in the build tree, which holds a link to that one folder and nothing else: src/ itself
# is nobody's include root, so an include of a higher layer from a lower one does not compile.
#
#   quorlith_layer(target folder)   folder is relative to src/, such as runtime or kit/check
function(quorlith_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
