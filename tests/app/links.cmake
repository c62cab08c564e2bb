# The terminal run starts the built program in a pseudo-terminal.
add_dependencies(test_${dir} kt4)
target_compile_definitions(test_${dir} PRIVATE KT4_PROGRAM="$<TARGET_FILE:kt4>")
target_compile_definitions(test_${dir} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
