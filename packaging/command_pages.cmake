# Writes a help2man include file with a COMMANDS section: the --help of every subcommand of
# PROGRAM, and of their own subcommands, as the program prints it, so that the manual page
# lists every command's arguments, options and exit statuses and can never fall behind them.
#   cmake -DPROGRAM=path/to/kelvo-cli -DOUTPUT=commands.h2m -P command_pages.cmake
get_filename_component(name "${PROGRAM}" NAME)

# The subcommands a help text lists under "Subcommands:".
function(subcommands_of help out)
  string(REPLACE "\n" ";" lines "${help}")
  set(listed FALSE)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Subcommands:")
      set(listed TRUE)
    elseif(listed AND line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
      list(APPEND found "${CMAKE_MATCH_1}")
    elseif(listed AND NOT line MATCHES "^ ")
      set(listed FALSE)
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(help_of words out)
  execute_process(COMMAND "${PROGRAM}" ${words} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status ENCODING NONE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} ${words} --help ended with ${status}")
  endif()
  string(REPLACE "${PROGRAM}" "${name}" help "${help}")
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# One command's help as a preformatted block: every line starts with \& so that none is read as
# a request (a leading dot) or a help2man section (a line in brackets); backslashes and
# hyphens are the characters they are.
function(page_block words help out)
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "\n+$" "" help "${help}")
  string(REPLACE "\n" "\n\\&" help "${help}")
  string(REPLACE ";" " " title "${words}")
  set(${out} ".SS \"${name} ${title}\"\n.nf\n\\&${help}\n.fi\n" PARENT_SCOPE)
endfunction()

help_of("" top)
subcommands_of("${top}" commands)
set(page "[COMMANDS]\nEach command's own help, as \\fB${name} COMMAND \\-\\-help\\fR prints it.\n")
foreach(command IN LISTS commands)
  help_of("${command}" help)
  page_block("${command}" "${help}" block)
  string(APPEND page "${block}")
  subcommands_of("${help}" verbs)
  foreach(verb IN LISTS verbs)
    help_of("${command};${verb}" verb_help)
    page_block("${command};${verb}" "${verb_help}" block)
    string(APPEND page "${block}")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${page}")
