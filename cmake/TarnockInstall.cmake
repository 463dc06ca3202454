# Install rules: the tool, the demo, the libraries with their public headers,
# the CMake package (TarnockConfig.cmake, version file, Tarnock:: targets), the
# pkg-config file and the man page. Included by the top CMakeLists.txt after
# every folder has defined its targets, so one table below decides what a
# system gets; the libraries' own CMakeLists.txt need no install code.
#
# Install components (one Debian package each, see TarnockPackage.cmake):
#   tool   the tarnock program and its man page
#   dev    the standard C++ libraries, their headers, CMake and pkg-config files
#   qtdev  the Qt libraries (rich edit controls, context menu) and their headers
#   demo   the demo program and the documents it opens
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every public header goes to one folder of its own, so that names like
# Classes.h do not land in the system's include directory; consumers add it to
# their include path and write #include "cTarnock.h", as in the source tree.
set(TARNOCK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tarnock)
set(TARNOCK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnock)
set(TARNOCK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tarnock)

# tarnock_install_library(<target> NAME <name> [QT] HEADERS <header>...)
#
# Installs a library as Tarnock::<name> with the headers listed (paths relative
# to the folder that defines the target): the headers of its public surface
# and nothing its sources include privately. QT libraries go to their own
# export set and component, so that using the converter never needs Qt.
#
# The libraries name their source folder as include directory and link the
# warning flags privately; both are facts of the build tree. The include
# folder is kept for the build tree only ($<BUILD_INTERFACE:...>) and replaced
# by the installed folder, and the flags target, which carries compile options
# only and nothing to link, is dropped from what a static library passes on.
function(tarnock_install_library target)
  cmake_parse_arguments(L "QT" "NAME" "HEADERS" ${ARGN})
  if(L_QT)
    set(export_set TarnockQtTargets)
    set(component qtdev)
  else()
    set(export_set TarnockTargets)
    set(component dev)
  endif()

  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(interface_dirs)
  foreach(dir IN LISTS include_dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND interface_dirs "${dir}")
    else()
      list(APPEND interface_dirs "$<BUILD_INTERFACE:${dir}>")
    endif()
  endforeach()
  list(APPEND interface_dirs "$<INSTALL_INTERFACE:${TARNOCK_INSTALL_INCLUDEDIR}>")
  get_target_property(link_libraries ${target} INTERFACE_LINK_LIBRARIES)
  if(link_libraries)
    list(REMOVE_ITEM link_libraries "$<LINK_ONLY:tarnock_flags>" tarnock_flags)
  else()
    set(link_libraries)
  endif()
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${L_NAME}
    INTERFACE_INCLUDE_DIRECTORIES "${interface_dirs}"
    INTERFACE_LINK_LIBRARIES "${link_libraries}")
  # The headers need C++20; a consumer on an older default gets it raised.
  target_compile_features(${target} INTERFACE cxx_std_20)

  install(TARGETS ${target} EXPORT ${export_set}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  list(TRANSFORM L_HEADERS PREPEND ${source_dir}/)
  install(FILES ${L_HEADERS} DESTINATION ${TARNOCK_INSTALL_INCLUDEDIR} COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY ${export_set}_NAMES ${L_NAME})
endfunction()

# ---- The libraries and their public headers -----------------------------------
# cTarnock.h includes the three platform headers; Scanner.h is the converter's
# own. The Qt controls' public headers include only RichEditIntf.h of ours.
tarnock_install_library(tarnock_platform NAME platform HEADERS Classes.h OutputFile.h RichEditIntf.h SysUtils.h)
tarnock_install_library(tarnock_converter NAME converter HEADERS cTarnock.h)
if(TARGET tarnock_rtf)
  tarnock_install_library(tarnock_rtf NAME rtf HEADERS RtfReader.h)
endif()
if(TARGET tarnock_pictures)
  tarnock_install_library(tarnock_pictures NAME pictures HEADERS Pictures.h)
endif()
if(TARGET tarnock_html5)
  tarnock_install_library(tarnock_html5 NAME html5 HEADERS Html5.h)
endif()
if(TARGET tarnock_mail)
  tarnock_install_library(tarnock_mail NAME mail HEADERS Mail.h)
endif()
if(TARGET tarnock_text)
  tarnock_install_library(tarnock_text NAME text HEADERS Text.h)
endif()
if(TARGET tarnock_markdown)
  tarnock_install_library(tarnock_markdown NAME markdown HEADERS Markdown.h)
endif()
if(TARGET tarnock_qtplatform)
  tarnock_install_library(tarnock_qtplatform NAME qtplatform QT HEADERS RichEdit.h DBRichEdit.h DataSet.h)
endif()
if(TARGET tarnock_contextmenu)
  tarnock_install_library(tarnock_contextmenu NAME contextmenu QT HEADERS RichPopup.h)
endif()

# ---- The programs -----------------------------------------------------------------
install(TARGETS tarnock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
if(TARGET tarnock_demo)
  install(TARGETS tarnock_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
  # The demo opens these at run time from the data folder it was built for.
  install(FILES "${PROJECT_SOURCE_DIR}/demo/About Tarnock.rtf" "${PROJECT_SOURCE_DIR}/README.md"
    DESTINATION ${TARNOCK_INSTALL_DATADIR} COMPONENT demo)
endif()

# Man pages, compressed as man-db and Debian expect; -n keeps the name and time
# stamp out of the archive so that two builds give the same bytes.
function(tarnock_install_manpage page component)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[0-9]$" section ${name})
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${page} ${compressed}
    DEPENDS ${page}
    VERBATIM)
  add_custom_target(tarnock_man_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
tarnock_install_manpage(${PROJECT_SOURCE_DIR}/cli/tarnock.1 tool)
if(TARGET tarnock_demo)
  tarnock_install_manpage(${PROJECT_SOURCE_DIR}/demo/tarnock_demo.1 demo)
endif()

# ---- The CMake package --------------------------------------------------------------
get_property(TARNOCK_CORE_NAMES GLOBAL PROPERTY TarnockTargets_NAMES)
get_property(TARNOCK_QT_NAMES GLOBAL PROPERTY TarnockQtTargets_NAMES)
install(EXPORT TarnockTargets NAMESPACE Tarnock:: DESTINATION ${TARNOCK_INSTALL_CMAKEDIR} COMPONENT dev)
if(TARNOCK_QT_NAMES)
  install(EXPORT TarnockQtTargets NAMESPACE Tarnock:: DESTINATION ${TARNOCK_INSTALL_CMAKEDIR} COMPONENT qtdev)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarnockConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnockConfig.cmake
  INSTALL_DESTINATION ${TARNOCK_INSTALL_CMAKEDIR})
# The version is the converter's revision (1.117): a newer revision of the same
# major number keeps the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarnockConfig.cmake ${PROJECT_BINARY_DIR}/TarnockConfigVersion.cmake
  DESTINATION ${TARNOCK_INSTALL_CMAKEDIR} COMPONENT dev)

# ---- pkg-config ---------------------------------------------------------------------
# One file per standard C++ library (tarnock-platform, tarnock-converter,
# tarnock-rtf, tarnock-html5, tarnock-mail, tarnock-markdown, each requiring
# what it links), and tarnock.pc
# requiring them all. The prefix is found from where the .pc file lies
# (${pcfiledir}), so an install under any --prefix or DESTDIR works without
# --define-variable; the other directories are relative to it.
set(TARNOCK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
  set(TARNOCK_PC_PREFIX "\${pcfiledir}/${pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TARNOCK_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(TARNOCK_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()

# tarnock_pkg_config(<target> <name> <requires> <description>)
set(TARNOCK_PC_ALL)
function(tarnock_pkg_config target name requires description)
  if(NOT TARGET ${target})
    return()
  endif()
  set(PC_NAME ${name})
  set(PC_LIBRARY ${target})
  set(PC_REQUIRES "${requires}")
  set(PC_DESCRIPTION "${description}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tarnock-library.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/tarnock-${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/tarnock-${name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
  set(TARNOCK_PC_ALL "${TARNOCK_PC_ALL} tarnock-${name}" PARENT_SCOPE)
endfunction()
tarnock_pkg_config(tarnock_platform platform "" "Tarnock's platform layer: string lists, streams, atomic output files")
tarnock_pkg_config(tarnock_converter converter "tarnock-platform" "Tarnock's TTarnock component: rich edit RTF to HTML 4")
tarnock_pkg_config(tarnock_rtf rtf "" "Tarnock's RTF reader: whole documents as events, UTF-8")
tarnock_pkg_config(tarnock_pictures pictures "tarnock-rtf zlib" "Tarnock's pictures: Windows bitmaps and metafiles to PNG and SVG")
tarnock_pkg_config(tarnock_html5 html5 "tarnock-rtf tarnock-pictures" "Tarnock's HTML5 converter: RTF to safe, semantic HTML5")
tarnock_pkg_config(tarnock_mail mail "tarnock-html5 tarnock-rtf gumbo"
                   "Tarnock's e-mail bodies: Outlook's encapsulated HTML and text recovered and sanitized")
tarnock_pkg_config(tarnock_text text "tarnock-rtf" "Tarnock's plain-text converter: RTF to the visible text, UTF-8")
tarnock_pkg_config(tarnock_markdown markdown "tarnock-html5 tarnock-rtf"
                   "Tarnock's Markdown converter: RTF to CommonMark with GitHub's tables")
string(STRIP "${TARNOCK_PC_ALL}" TARNOCK_PC_ALL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnock.pc.in ${PROJECT_BINARY_DIR}/tarnock.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnock.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
