# Debian packages by CPack, one for each install component (TarnockInstall.cmake):
#
#   tarnock            the tool and its man page (needs only the C++ runtime)
#   libtarnock-dev     static libraries, headers, CMake and pkg-config files
#   libtarnock-qt-dev  the Qt controls and context menu (when Qt is built)
#   tarnock-demo       the demo program (pulls in Qt; kept out of the tool's package)
#
# `make package` in the project folder builds them from a Release build made
# for /usr (scripts/package.sh); the packages' run-time dependencies come from
# dpkg-shlibdeps.
set(TARNOCK_PACKAGE_MAINTAINER "Tarnock maintainers <maintainers@users.noreply.c-seed-26b1b64a.example>"
  CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnock)
set(CPACK_PACKAGE_VENDOR "Tarnock")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARNOCK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNOCK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE tarnock)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_COMPONENTS_ALL tool dev)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tarnock)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION text)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "RTF to HTML converter
tarnock converts RTF documents, such as those written by rich-text editors,
into HTML pages. It reads the formatting that Windows' rich edit control
writes (fonts, sizes, colours, bold, italic, underline, paragraphs,
alignment, bulleted lists) and writes HTML with font tags or CSS.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtarnock-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "RTF to HTML converter library - development files
The converter component TTarnock of the tarnock tool as static C++20
libraries with their headers, a CMake package (find_package(Tarnock),
target Tarnock::converter) and a pkg-config file (tarnock).")

if(TARGET tarnock_qtplatform)
  list(APPEND CPACK_COMPONENTS_ALL qtdev)
  set(CPACK_DEBIAN_QTDEV_PACKAGE_NAME libtarnock-qt-dev)
  set(CPACK_DEBIAN_QTDEV_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_QTDEV_DEPENDS dev)
  set(CPACK_DEBIAN_QTDEV_PACKAGE_DEPENDS qt6-base-dev)
  set(CPACK_COMPONENT_QTDEV_DESCRIPTION "RTF to HTML converter library - Qt rich edit controls
Qt 6 rich edit controls that read and write RTF, and their context menu,
as static C++20 libraries with their headers, for use with the Tarnock
converter (find_package(Tarnock COMPONENTS qtplatform contextmenu)).")
endif()

if(TARGET tarnock_demo)
  list(APPEND CPACK_COMPONENTS_ALL demo)
  set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tarnock-demo)
  set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION text)
  set(CPACK_COMPONENT_DEMO_DESCRIPTION "RTF to HTML converter - desktop demo
Tarnock Converter, a Qt 6 program that opens an RTF document, converts it
with the options ticked and shows the HTML and its source.")
endif()

# Every package carries the copyright file and a changelog in its documentation
# folder. The version has no Debian revision: the project packages itself.
string(TIMESTAMP TARNOCK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(tarnock_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component})
endforeach()

include(CPack)
