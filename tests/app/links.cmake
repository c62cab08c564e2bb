# The terminal run starts the built program in a pseudo-terminal.
add_dependencies(${target} kt4)
target_compile_definitions(${target} PRIVATE KT4_PROGRAM="$<TARGET_FILE:kt4>")
target_compile_definitions(${target} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
