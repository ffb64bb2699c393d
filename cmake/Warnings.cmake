# Warnings for the project's own targets: call qd_warnings(<target>).
function(qd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
