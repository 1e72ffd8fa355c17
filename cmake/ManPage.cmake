# Writes the man page OUTPUT of the tool TOOL with help2man (HELP2MAN): the
# tool's --help, then a section with the --help of each subcommand that the
# tool's --help lists, as printed: no fill, roff's characters escaped.
set(include_file "${OUTPUT}.h2m")
set(text "[SUBCOMMANDS]\n")
execute_process(COMMAND "${TOOL}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed: ${status}")
endif()
string(REGEX MATCH "\nSubcommands:\n([^\n]+\n)+" listed "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" subcommands "${listed}")
list(TRANSFORM subcommands STRIP)
if(NOT subcommands)
  message(FATAL_ERROR "${TOOL} --help lists no subcommands")
endif()
foreach(subcommand ${subcommands})
  execute_process(COMMAND "${TOOL}" ${subcommand} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${subcommand} --help failed: ${status}")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS \"mirelle ${subcommand}\"\n.nf\n${help}.fi\n")
endforeach()
file(WRITE "${include_file}" "${text}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 --name=${NAME}
          --version-string=${VERSION} --include=${include_file}
          --output=${OUTPUT} "${TOOL}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}: ${status}")
endif()
