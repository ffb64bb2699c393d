# Where plug-ins and outside libraries are installed: a directory relative to the install prefix, so that
# an install under any prefix (and a tree moved afterwards) finds them from the program's own location.
# An absolute directory is taken as it is.
include(GNUInstallDirs)
# Build trees configured before kept an absolute directory fixed at configure time: take the new default.
get_property(qd_cached_type CACHE QD_PLUGIN_INSTALL_DIR PROPERTY TYPE)
if(qd_cached_type STREQUAL "PATH")
  unset(QD_PLUGIN_INSTALL_DIR CACHE)
endif()
set(QD_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quendel CACHE STRING
  "Where plug-ins and outside libraries are installed (relative to the install prefix)")

if(IS_ABSOLUTE "${QD_PLUGIN_INSTALL_DIR}")
  set(QD_PLUGIN_DIR_FROM_PROGRAM "${QD_PLUGIN_INSTALL_DIR}")
  set(QD_LIBDIR_FROM_PLUGIN "${CMAKE_INSTALL_FULL_LIBDIR}")
else()
  # The path from the programs' directory to the plug-ins, and from the plug-ins to the platform library.
  file(RELATIVE_PATH QD_PLUGIN_DIR_FROM_PROGRAM "/_/${CMAKE_INSTALL_BINDIR}" "/_/${QD_PLUGIN_INSTALL_DIR}")
  file(RELATIVE_PATH QD_LIBDIR_FROM_PLUGIN "/_/${QD_PLUGIN_INSTALL_DIR}" "/_/${CMAKE_INSTALL_LIBDIR}")
  set(QD_LIBDIR_FROM_PLUGIN "$ORIGIN/${QD_LIBDIR_FROM_PLUGIN}")
endif()

# Installs a plug-in where the plug-in search looks, finding the platform library from there.
function(qd_install_plugin target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${QD_LIBDIR_FROM_PLUGIN}")
  install(TARGETS ${target} LIBRARY DESTINATION ${QD_PLUGIN_INSTALL_DIR})
endfunction()
