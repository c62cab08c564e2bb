# The radio commands run the built kt4-tool against its own radio simulator.
add_dependencies(test_${dir} kt4-tool)
