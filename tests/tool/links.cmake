# The tool's tests run the built kt4-tool: on files, and against its own radio simulator.
add_dependencies(${target} kt4-tool)
target_compile_definitions(${target} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
# The unit tests of what the radio commands show the operator, from the tool's own source.
if(tier STREQUAL "unit")
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool/radio/operator_io.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool)
endif()
# Permissions, devices and the log hold differently for root: these run as the test user too.
if(tier STREQUAL "e2e")
  kt4_also_as_test_user(${target} "WritersAndKinds/Destinations.*:Fleet.*:RadioCommands.*:RadioSim*")
endif()
