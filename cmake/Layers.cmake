# Each library of the tree stands on a floor and links only what lies below it. The declarations are written
# at the end of the configure step to ${CMAKE_BINARY_DIR}/layers.txt, one target a line, which
# tests/layers/includes_stay_on_their_floors.py reads to check every include against the floor and the link closure of
# the file's target.
#
# qd_library(<name> FLOOR <n> [STATIC|SHARED|OBJECT|INTERFACE] [SOURCES ...] [HEADERS ...] [DEPENDS ...]
#            [PRIVATE_DEPENDS ...] [INCLUDE <dir>] [FOLDERS ...])
#   Adds the library with its warnings, publishes INCLUDE (default: the folder above the calling one, the
#   include root of the encoder's folders) and links DEPENDS publicly, PRIVATE_DEPENDS privately. An INTERFACE
#   library is a set of headers: HEADERS names them, so that a folder can use them without linking the rest.
#   FOLDERS names the folders whose other headers the library owns (default: the calling folder).
# qd_floor(<target> FLOOR <n> [HEADERS ...] [FOLDERS ...])
#   Declares the floor of a target made otherwise (a program, a plug-in, a library with its own recipe).

set_property(GLOBAL PROPERTY QD_LAYER_TARGETS "")

# <out>: the paths, each made absolute from <base>.
function(qd_absolute_paths out base)
  set(paths)
  foreach(path IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${base} OUTPUT_VARIABLE path)
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# <out>: the values of the target's properties, those it has, without repeats.
function(qd_target_values out target)
  set(values)
  foreach(property IN LISTS ARGN)
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND values ${value})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES values)
  set(${out} ${values} PARENT_SCOPE)
endfunction()

function(qd_floor target)
  cmake_parse_arguments(L "" "FLOOR" "HEADERS;FOLDERS" ${ARGN})
  if(NOT DEFINED L_FLOOR)
    message(FATAL_ERROR "qd_floor(${target}): FLOOR is missing")
  endif()
  if(NOT L_FOLDERS)
    set(L_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  qd_absolute_paths(headers ${CMAKE_CURRENT_SOURCE_DIR} ${L_HEADERS})
  qd_absolute_paths(folders ${CMAKE_CURRENT_SOURCE_DIR} ${L_FOLDERS})
  set_target_properties(${target} PROPERTIES QD_FLOOR ${L_FLOOR} QD_HEADERS "${headers}" QD_FOLDERS "${folders}")
  set_property(GLOBAL APPEND PROPERTY QD_LAYER_TARGETS ${target})
  # Written once, when the top folder is done and every target is complete.
  get_property(deferred GLOBAL PROPERTY QD_LAYERS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY QD_LAYERS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qd_write_layers)
  endif()
endfunction()

function(qd_library name)
  cmake_parse_arguments(L "STATIC;SHARED;OBJECT;INTERFACE" "FLOOR;INCLUDE"
    "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS;FOLDERS" ${ARGN})
  if(NOT DEFINED L_INCLUDE)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH L_INCLUDE)
  endif()
  set(folders)
  if(L_FOLDERS)
    set(folders FOLDERS ${L_FOLDERS})
  endif()
  if(L_INTERFACE)
    add_library(${name} INTERFACE ${L_HEADERS})
    target_include_directories(${name} INTERFACE ${L_INCLUDE})
    target_link_libraries(${name} INTERFACE ${L_DEPENDS})
  else()
    set(kind STATIC)
    foreach(other SHARED OBJECT)
      if(L_${other})
        set(kind ${other})
      endif()
    endforeach()
    add_library(${name} ${kind} ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${L_INCLUDE})
    target_link_libraries(${name} PUBLIC ${L_DEPENDS} PRIVATE ${L_PRIVATE_DEPENDS})
    qd_warnings(${name})
  endif()
  qd_floor(${name} FLOOR ${L_FLOOR} HEADERS ${L_HEADERS} ${folders})
endfunction()

# One line a target, fields split by tabs, lists by ';':
#   name  floor  kind  include dirs  sources  headers  folders  links
function(qd_write_layers)
  get_property(targets GLOBAL PROPERTY QD_LAYER_TARGETS)
  set(text "")
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    get_target_property(floor ${target} QD_FLOOR)
    get_target_property(headers ${target} QD_HEADERS)
    get_target_property(folders ${target} QD_FOLDERS)
    get_target_property(dir ${target} SOURCE_DIR)
    qd_target_values(includes ${target} INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    qd_target_values(links ${target} LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    set(sources)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      qd_target_values(sources ${target} SOURCES)
      qd_absolute_paths(sources ${dir} ${sources})
    endif()
    string(APPEND text "${target}\t${floor}\t${kind}\t${includes}\t${sources}\t${headers}\t${folders}\t${links}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()
