# The link check reads the symbols of the built programs.
add_dependencies(${target} kt4 kt4-tool)
target_compile_definitions(${target} PRIVATE KT4_PROGRAM="$<TARGET_FILE:kt4>" KT4_TOOL="$<TARGET_FILE:kt4-tool>")
