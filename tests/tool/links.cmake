# The tool's tests run the built kt4-tool: on files, and against its own radio simulator.
add_dependencies(${target} kt4-tool)
target_compile_definitions(${target} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
# The signal tests hold a writer in its fsync with a library of their own (LD_PRELOAD).
if(NOT TARGET kt4_stop_in_fsync)
  add_library(kt4_stop_in_fsync MODULE ${CMAKE_SOURCE_DIR}/tests/preload/stop_in_fsync.cpp)
  set_target_properties(kt4_stop_in_fsync PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(kt4_stop_in_fsync PRIVATE ${KT4_WARNINGS})
  target_link_libraries(kt4_stop_in_fsync PRIVATE ${CMAKE_DL_LIBS})
endif()
add_dependencies(${target} kt4_stop_in_fsync)
target_compile_definitions(${target} PRIVATE KT4_STOP_IN_FSYNC_LIBRARY="${CMAKE_BINARY_DIR}/tests/kt4_stop_in_fsync.so")
# The unit tests of what the radio commands show the operator, from the tool's own source.
if(tier STREQUAL "unit")
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool/radio/operator_io.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool)
endif()
# The shared output routines, in a child process whose standard output fails.
if(tier STREQUAL "e2e")
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool/tool_io.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool)
  target_link_libraries(${target} PRIVATE CLI11::CLI11)
endif()
# Permissions, devices and the log hold differently for root: these run as the test user too.
if(tier STREQUAL "e2e")
  kt4_also_as_test_user(${target} "WritersAndKinds/Destinations.*:Fleet.*:RadioCommands.*:RadioSim*:Ports.*")
endif()
