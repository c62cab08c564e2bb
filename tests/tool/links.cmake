# The tool's tests run the built kt4-tool: on files, and against its own radio simulator.
add_dependencies(${target} kt4-tool)
target_compile_definitions(${target} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
# Permissions, devices and the log hold differently for root: these run as the test user too.
if(tier STREQUAL "e2e")
  kt4_also_as_test_user(${target} "WritersAndKinds/Destinations.*")
endif()
