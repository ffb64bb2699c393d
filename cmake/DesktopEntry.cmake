# The encoder's desktop entry names the program by its absolute path, since a desktop starts it without the
# prefix's bin directory on its PATH. The path of an installed program is known only when it is installed
# (`cmake --install --prefix DIR` gives the prefix then), so the entry is written at that moment; the build
# tree's entry names the build tree's program. Included at configure time and by the install script.

# A text value of an entry: backslashes, newlines and tabs escaped.
function(qd_desktop_text text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program's path as the one argument of the Exec key: in double quotes, with the characters that the
# quotes reserve escaped, when it holds a character the key reserves; "%" doubled, as it starts field codes.
function(qd_desktop_exec_argument program out)
  set(argument "${program}")
  if(argument MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(REPLACE "`" "\\`" argument "${argument}")
    string(REPLACE "$" "\\$" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "%" "%%" argument "${argument}")
  qd_desktop_text("${argument}" argument)
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# Writes the entry template with @QD_DESKTOP_EXEC@ (the Exec argument) and @QD_DESKTOP_TRY_EXEC@ (the path
# as a text value) filled in for program.
function(qd_write_desktop_entry template program destination)
  qd_desktop_exec_argument("${program}" QD_DESKTOP_EXEC)
  qd_desktop_text("${program}" QD_DESKTOP_TRY_EXEC)
  configure_file("${template}" "${destination}" @ONLY)
endfunction()
