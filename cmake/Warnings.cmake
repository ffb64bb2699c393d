option(QD_WERROR "Treat compiler warnings as errors in the project's own targets" OFF)

# Warnings for the project's own targets: call qd_warnings(<target>).
# Every folder does arithmetic on sizes, offsets, samples or pixels, so narrowing conversions are flagged
# everywhere; a cast that narrows says so on purpose.
function(qd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                                           -Wconversion)
  # clang's -Wconversion takes in changes of sign as well; g++'s does not, and both should flag alike.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
  if(QD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
