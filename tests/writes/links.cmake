# The writers include kt4-tool's commands: the built tool runs.
add_dependencies(test_${dir} kt4-tool)
