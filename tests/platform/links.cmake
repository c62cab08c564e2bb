# The serial tests run the radio simulator of kt4-tool over a pseudo-terminal.
add_dependencies(${target} kt4-tool)
# Devices, their locks and the log's private directories hold differently for root:
# these run as the test user too.
if(tier STREQUAL "pty")
  kt4_also_as_test_user(${target} "SerialPort.*:PrinterStatus.*")
elseif(tier STREQUAL "unit")
  kt4_also_as_test_user(${target} "HostAppend.*")
endif()
