# Each library of the tree stands on a floor and links only what stands on its floor or below. The floors,
# from the bottom; a library names its floor in its qd_library() call, a program in its qd_program() call:
set(QD_FLOORS
  base               # the file rules (qdbase), the platform's value and handle types (qdplattypes)
  interfaces         # headers alone: codec plug-in calls, codec helpers, sockets, server connection, profile calls
  file_access        # file library, playback resampler, qdmmio, the platform's profile files and plug-in directory
  codec_stages       # the codec's encoder and decoder stages (qdcodec_dsp)
  codec_tables       # the trained tables and the derivation of the integer ones
  codec_table_writer # the program that writes the integer tables, and the tables it writes
  codec_core         # everything the codec plug-in is made of
  codec_plugin       # the codec plug-in qd3214_4.so
  codec_harness      # the plug-in loaded by path and the speech measurement, for the codec's programs
  codec_programs     # the codec driver qdcodec and the table trainer qdtrain
  tool_parts         # the console tools' common part and their edit layer (qdedit)
  tools              # the console tools qdx, qdpaste and qdcut
  platform           # the platform library on Qt Core (qdplatform), the sockets library WSOCK32.so
  connection_wire    # the server connection's framing and login
  connection_client  # the connection itself and its notices through the program's message system
  connection_module  # the server connection library QDCon.so
  capture_interface  # the capture plug-in's declarations
  capture_core       # the capture plug-in's steps
  capture_plugin     # the capture plug-in micgrab.so
  encoder_parsers    # the encoder's WAV and AU readers
  encoder_core       # the encoder's headless core: strings, settings, codec binding, the audio file
  encoder_services   # the player, the sockets binding, batch mode's pieces, the window layer (ui), engine interfaces
  encoder_engine     # the run engine, the window layer's controls (widgets) and templates
  encoder_parts      # the live input, the server stream, the panels, the dialogs
  encoder_view_interface # what the views and the main frame ask of each other, headers alone
  encoder_views      # the encoding view and the event view
  encoder_app        # the application object, the document and the main frame
  encoder_program    # the encoder program
)

# The declarations are written at the end of the configure step to ${CMAKE_BINARY_DIR}/layers.txt, one target
# a line, which tests/layers/includes_stay_on_their_floors.py reads to check every include against the floor
# and the link closure of the file's target.
#
# qd_library(<name> FLOOR <floor> [STATIC|SHARED|OBJECT|MODULE|INTERFACE] [SOURCES ...] [HEADERS ...]
#            [DEPENDS ...] [PRIVATE_DEPENDS ...] [INCLUDE <dir>] [PRIVATE_INCLUDE ...] [FOLDERS ...])
#   Adds the library (static unless told) with its warnings, links DEPENDS publicly and PRIVATE_DEPENDS
#   privately, and looks along PRIVATE_INCLUDE for its own sources alone. An INTERFACE library is a set of
#   headers: HEADERS names them, so that a folder can use them without linking the rest. FOLDERS names the
#   folders whose other headers the library owns (default: the calling folder; none for an INTERFACE
#   library). The library publishes its own headers alone, named from INCLUDE (default: the folder above the
#   calling one, the include root of the encoder's folders; a plug-in publishes nothing): the headers it
#   lists, those beside its sources and the other headers of its folders are linked into
#   ${CMAKE_BINARY_DIR}/include/<name>, its include dir, so that a header of a library it does not link is
#   not found.
# qd_program(<name> FLOOR <floor> SOURCES ... [DEPENDS ...] [PRIVATE_INCLUDE ...] [FOLDERS ...])
#   Adds the program with its warnings, linking DEPENDS; it owns the folders of FOLDERS alone, so that the
#   headers of a folder it shares with a library are the library's.
# qd_floor(<target> FLOOR <floor> [HEADERS ...] [FOLDERS ...])
#   Declares the floor of a target made otherwise, the headers it lists and the folders it owns.

set_property(GLOBAL PROPERTY QD_LAYER_TARGETS "")

# <out>: the paths, each made absolute from <base>.
function(qd_absolute_paths out base)
  set(paths)
  foreach(path IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE path)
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
  list(FIND QD_FLOORS "${L_FLOOR}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "${target}: no floor ${L_FLOOR} in QD_FLOORS (cmake/Layers.cmake)")
  endif()
  qd_absolute_paths(headers ${CMAKE_CURRENT_SOURCE_DIR} ${L_HEADERS})
  qd_absolute_paths(folders ${CMAKE_CURRENT_SOURCE_DIR} ${L_FOLDERS})
  set_target_properties(${target} PROPERTIES QD_FLOOR ${index} QD_FLOOR_NAME ${L_FLOOR} QD_HEADERS "${headers}"
    QD_FOLDERS "${folders}")
  set_property(GLOBAL APPEND PROPERTY QD_LAYER_TARGETS ${target})
  # Written once, when the top folder is done and every target is complete.
  get_property(deferred GLOBAL PROPERTY QD_LAYERS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY QD_LAYERS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qd_make_include_trees)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qd_write_layers)
  endif()
endfunction()

function(qd_library name)
  cmake_parse_arguments(L "STATIC;SHARED;OBJECT;MODULE;INTERFACE" "FLOOR;INCLUDE"
    "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS;PRIVATE_INCLUDE;FOLDERS" ${ARGN})
  if(NOT DEFINED L_INCLUDE AND NOT L_MODULE)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH L_INCLUDE)
  endif()
  if(NOT L_FOLDERS AND NOT L_INTERFACE)
    set(L_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(DEFINED L_INCLUDE)
    qd_absolute_paths(root ${CMAKE_CURRENT_SOURCE_DIR} ${L_INCLUDE})
    set(L_INCLUDE ${CMAKE_BINARY_DIR}/include/${name})
  endif()
  if(L_INTERFACE)
    add_library(${name} INTERFACE ${L_HEADERS})
    target_include_directories(${name} INTERFACE ${L_INCLUDE})
    target_link_libraries(${name} INTERFACE ${L_DEPENDS})
  else()
    set(kind STATIC)
    foreach(other SHARED OBJECT MODULE)
      if(L_${other})
        set(kind ${other})
      endif()
    endforeach()
    add_library(${name} ${kind} ${L_SOURCES})
    if(DEFINED L_INCLUDE)
      target_include_directories(${name} PUBLIC ${L_INCLUDE})
    endif()
    target_include_directories(${name} PRIVATE ${L_PRIVATE_INCLUDE})
    target_link_libraries(${name} PUBLIC ${L_DEPENDS} PRIVATE ${L_PRIVATE_DEPENDS})
    qd_warnings(${name})
  endif()
  qd_floor(${name} FLOOR ${L_FLOOR} HEADERS ${L_HEADERS} FOLDERS ${L_FOLDERS})
  if(DEFINED L_INCLUDE)
    set_target_properties(${name} PROPERTIES QD_ROOT ${root} QD_TREE ${L_INCLUDE})
  endif()
endfunction()

function(qd_program name)
  cmake_parse_arguments(L "" "FLOOR" "SOURCES;DEPENDS;PRIVATE_INCLUDE;FOLDERS" ${ARGN})
  add_executable(${name} ${L_SOURCES})
  target_include_directories(${name} PRIVATE ${L_PRIVATE_INCLUDE})
  target_link_libraries(${name} PRIVATE ${L_DEPENDS})
  qd_warnings(${name})
  qd_floor(${name} FLOOR ${L_FLOOR} FOLDERS ${L_FOLDERS})
endfunction()

# The owners of <header>, as the layers test finds them: the targets that list it, else those that build the
# source beside it of its name, else the one library that owns its nearest folder. Reads the maps that
# qd_make_include_trees sets.
macro(qd_header_owners out header)
  set(${out})
  set(qd_header "${header}")
  cmake_path(REMOVE_EXTENSION qd_header LAST_ONLY OUTPUT_VARIABLE qd_stem)
  if(DEFINED "qd_listed_${qd_header}")
    set(${out} ${qd_listed_${qd_header}})
  elseif(DEFINED "qd_stem_${qd_stem}")
    set(${out} ${qd_stem_${qd_stem}})
  else()
    cmake_path(GET qd_header PARENT_PATH qd_folder)
    while(TRUE)
      if(DEFINED "qd_folder_${qd_folder}")
        list(LENGTH qd_folder_${qd_folder} qd_count)
        if(qd_count EQUAL 1)
          set(${out} ${qd_folder_${qd_folder}})
        endif()
        break()
      endif()
      cmake_path(GET qd_folder PARENT_PATH qd_parent)
      if(qd_parent STREQUAL qd_folder)
        break()
      endif()
      set(qd_folder ${qd_parent})
    endwhile()
  endif()
endmacro()

# Links each library's own headers into its include tree, under the names they are included by.
function(qd_make_include_trees)
  get_property(targets GLOBAL PROPERTY QD_LAYER_TARGETS)
  set(roots)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    get_target_property(headers ${target} QD_HEADERS)
    get_target_property(folders ${target} QD_FOLDERS)
    foreach(header IN LISTS headers)
      list(APPEND "qd_listed_${header}" ${target})
    endforeach()
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      qd_absolute_paths(sources ${dir} ${sources})
      foreach(source IN LISTS sources)
        cmake_path(REMOVE_EXTENSION source LAST_ONLY OUTPUT_VARIABLE stem)
        list(APPEND "qd_stem_${stem}" ${target})
      endforeach()
    endif()
    foreach(folder IN LISTS folders)
      list(APPEND "qd_folder_${folder}" ${target})
    endforeach()
    get_target_property(root ${target} QD_ROOT)
    if(root)
      list(APPEND roots ${root})
      list(APPEND "qd_rooted_${root}" ${target})
      get_target_property(tree ${target} QD_TREE)
      file(REMOVE_RECURSE ${tree})
      file(MAKE_DIRECTORY ${tree})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES roots)
  foreach(root IN LISTS roots)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${root}/*.h ${root}/*.hpp ${root}/*.inc)
    foreach(header IN LISTS headers)
      qd_header_owners(owners ${header})
      foreach(target IN LISTS qd_rooted_${root})
        if(target IN_LIST owners)
          get_target_property(tree ${target} QD_TREE)
          file(RELATIVE_PATH name ${root} ${header})
          cmake_path(GET name PARENT_PATH folder)
          file(MAKE_DIRECTORY ${tree}/${folder})
          file(CREATE_LINK ${header} ${tree}/${name} SYMBOLIC)
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# One line a target, fields split by tabs, lists by ';':
#   name  floor (its index in QD_FLOORS)  floor name  kind  include dirs  sources  headers  folders  links
function(qd_write_layers)
  get_property(targets GLOBAL PROPERTY QD_LAYER_TARGETS)
  set(text "")
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    get_target_property(floor ${target} QD_FLOOR)
    get_target_property(floor_name ${target} QD_FLOOR_NAME)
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
    string(APPEND text "${target}\t${floor}\t${floor_name}\t${kind}\t${includes}\t${sources}\t${headers}\t"
      "${folders}\t${links}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()
