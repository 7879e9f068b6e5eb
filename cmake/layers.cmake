# Each layer of src/ is one library that sees only its own headers and those of the layers it
# links. A layer's headers are reached as "<folder>/<name>.h" through an include root of its
# own in the build tree, build/include/<target>/<folder>/, whose folders are made here and hold
# one link to each header of that folder and nothing else. No include root leads back into
# src/: a path that climbs out of a folder ("board/../kit/check/check_tool.h") finds nothing,
# and an include of a higher layer from a lower one does not compile. scripts/lint.sh refuses
# any include that climbs with "..", the one spelling that a source's own folder could serve.
#
#   quorlith_layer(target folder)   folder is relative to src/, such as runtime or kit/check
function(quorlith_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  # Made afresh at each configure, so that a header removed from src/ is gone here as well;
  # a header added is seen at the next build, which looks for new ones.
  file(REMOVE_RECURSE ${root})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(directory ${root}/${folder}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    # A link, so that an edit of the header is seen without a configure; a copy where the
    # file system makes no links.
    file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
