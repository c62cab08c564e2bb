# The end-to-end tests run the real kt4 in a pseudo-terminal and kt4-tool's radio simulator.
add_dependencies(${target} kt4 kt4-tool)
target_compile_definitions(${target} PRIVATE
  KT4_PROGRAM="$<TARGET_FILE:kt4>" KT4_TOOL="$<TARGET_FILE:kt4-tool>")
# kt4 on a radio simulator, its log written: as the test user too.
if(tier STREQUAL "e2e")
  kt4_also_as_test_user(${target} "ProgramPty.*")
endif()
