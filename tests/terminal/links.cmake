# The terminal tests drive the real backend, in-process and through a probe program run
# in a pseudo-terminal.
target_link_libraries(${target} PRIVATE kt4term)
if(NOT TARGET kt4_term_probe)
  add_executable(kt4_term_probe ${CMAKE_CURRENT_LIST_DIR}/probe/term_probe.cpp)
  target_compile_options(kt4_term_probe PRIVATE ${KT4_WARNINGS})
  target_link_libraries(kt4_term_probe PRIVATE kt4term)
endif()
add_dependencies(${target} kt4_term_probe kt4)
target_compile_definitions(${target} PRIVATE
  KT4_TERM_PROBE="$<TARGET_FILE:kt4_term_probe>" KT4_PROGRAM="$<TARGET_FILE:kt4>")
