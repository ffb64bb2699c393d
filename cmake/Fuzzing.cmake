# With QD_FUZZ, the libraries that fuzz targets link are built again with libFuzzer's coverage and the
# sanitizers, so that the fuzzer sees the code it reaches and any sanitizer report ends the run as a crash.
set(QD_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

# qd_fuzzable(<library>): with QD_FUZZ, adds <library>_fuzzable, the library's sources built with
# QD_FUZZ_FLAGS and its own include directories, definitions and options. It links what the library links,
# each library of the project replaced by that library's _fuzzable twin, which must exist already. Static,
# so that the twins it links reach the fuzz target through it. Call it once the library is complete.
function(qd_fuzzable target)
  if(NOT QD_FUZZ)
    return()
  endif()
  set(twin ${target}_fuzzable)
  get_target_property(sources ${target} SOURCES)
  add_library(${twin} STATIC ${sources})
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${property} ${value})
    endif()
  endforeach()
  target_compile_options(${twin} PRIVATE ${QD_FUZZ_FLAGS})

  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(NOT libraries)
    return()
  endif()
  foreach(library IN LISTS libraries)
    if(TARGET ${library}_fuzzable)
      target_link_libraries(${twin} PUBLIC ${library}_fuzzable)
      continue()
    endif()
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        message(FATAL_ERROR "${twin}: ${library} has no _fuzzable twin; call qd_fuzzable(${library}) first")
      endif()
    endif()
    target_link_libraries(${twin} PUBLIC ${library})
  endforeach()
endfunction()
