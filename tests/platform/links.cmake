# The serial tests run the radio simulator of kt4-tool over a pseudo-terminal.
add_dependencies(${target} kt4-tool)
