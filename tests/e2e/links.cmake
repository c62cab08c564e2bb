# The journeys run the built program and kt4-tool in tmux panes.
add_dependencies(${target} kt4 kt4-tool)
# The radio's journeys open a device and write the log: as the test user too.
kt4_also_as_test_user(${target} "E2e.Send*:E2e.Read*:E2e.TransferCancelled*:Terminal/E2eSignalWhileSending.*")
