# The journeys run the built program and kt4-tool in tmux panes.
add_dependencies(${target} kt4 kt4-tool)
