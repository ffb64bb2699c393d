option(QD_WERROR "Treat compiler warnings as errors in the project's own targets" OFF)

# Warnings for the project's own targets: call qd_warnings(<target>).
# The file library, the shared file rules and the codec do their own arithmetic on sizes, offsets and
# samples, so narrowing conversions there are flagged too.
function(qd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
  get_target_property(dir ${target} SOURCE_DIR)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${dir}" NORMALIZE in_tree)
  if(in_tree)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${dir}")
    if(rel MATCHES "^(library|base|codec)(/|$)")
      target_compile_options(${target} PRIVATE -Wconversion)
      # clang's -Wconversion takes in changes of sign as well; g++'s does not, and both should flag alike.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE -Wno-sign-conversion)
      endif()
    endif()
  endif()
  if(QD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
