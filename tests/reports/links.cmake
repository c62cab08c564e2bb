# The report subcommand's tests run the built kt4-tool.
add_dependencies(test_${dir} kt4-tool)
