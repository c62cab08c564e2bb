# Run by CPack on the staged files, before the package is made, to do what Debian's own
# tools do to them: programs stripped of their symbols and of the compiler's notes, manual
# pages and the changelog compressed without a name or time stamp inside (gzip -n), so
# that the same sources give the same bytes.
set(kt4_stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

function(kt4_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

find_program(kt4_strip strip REQUIRED)
file(GLOB kt4_programs ${kt4_stage}/*/bin/*)
file(GLOB_RECURSE kt4_texts ${kt4_stage}/*/share/man/*.1 ${kt4_stage}/*/share/doc/kt4/changelog)
if(NOT kt4_programs OR NOT kt4_texts)
  message(FATAL_ERROR "nothing staged in ${kt4_stage}")
endif()
foreach(program ${kt4_programs})
  kt4_run(${kt4_strip} --remove-section=.comment --remove-section=.note ${program})
endforeach()
foreach(text ${kt4_texts})
  kt4_run(gzip -9n ${text})
endforeach()
