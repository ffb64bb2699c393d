option(QD_WERROR "Treat compiler warnings as errors in the project's own targets" OFF)

# Warnings for the project's own targets: call qd_warnings(<target>).
function(qd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
