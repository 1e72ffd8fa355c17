# Writes the man page OUTPUT of the tool TOOL with help2man (HELP2MAN): the
# tool's --help, then a section with each subcommand's --help (SUBCOMMANDS,
# a comma-separated list) as printed: no fill, roff's characters escaped.
set(include_file "${OUTPUT}.h2m")
set(text "[SUBCOMMANDS]\n")
string(REPLACE "," ";" subcommands "${SUBCOMMANDS}")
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
