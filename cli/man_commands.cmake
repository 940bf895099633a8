# Writes the help2man include file: a COMMANDS section holding each command's
# own --help, kept as written (no filling). Run with
#   cmake -DCLI=<korvalix-cli> -DOUT=<file> -P man_commands.cmake
set(text "[COMMANDS]\n")
foreach(command fit cf equation identify upload batch journal "journal push" fleet report advise verify)
  separate_arguments(words UNIX_COMMAND "${command}")
  execute_process(COMMAND ${CLI} ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUT} "${text}")
