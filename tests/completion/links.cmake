# The completion is checked against the built kt4-tool.
add_dependencies(test_${dir} kt4-tool)
