# Every program that links the platform, the tests' included, carries the manifest in
# program.rc. It comes as a source of each executable only: a static library that compiled
# it too would hold a second copy that nothing links.
target_sources(quorlith_platform INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/program.rc>)
