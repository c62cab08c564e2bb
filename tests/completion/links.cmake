# The completion is checked against the built kt4-tool.
add_dependencies(${target} kt4-tool)
