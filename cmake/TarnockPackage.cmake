# Debian packages by CPack, one for each install component (TarnockInstall.cmake):
#
#   tarnock            the tool and its man page (needs the C++ runtime and gumbo)
#   libtarnock-dev     static libraries, headers, CMake and pkg-config files
#   libtarnock-qt-dev  the Qt controls and context menu (when Qt is built)
#   tarnock-demo       the demo program (pulls in Qt; kept out of the tool's package)
#   python3-tarnock    the Python package tarnock (when the module is built)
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
tarnock converts RTF documents from any writer (word processors, rich-text
editors, database memo fields, e-mail bodies) into HTML pages, one file or
whole folders on every core. Its HTML5 converter reads whole documents
(Unicode and code pages, tables, lists, links, pictures, notes) and writes
semantic UTF-8 HTML5 that is safe to publish; its component converter writes
HTML 4 with font tags or CSS from the RTF of Windows' rich edit control.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtarnock-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The static pictures library links zlib, the e-mail library gumbo: their
# headers and libraries come with it.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "zlib1g-dev, libgumbo-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION "RTF to HTML converter library - development files
The libraries of the tarnock tool as static C++20 libraries with their
headers: the HTML5 converter (safe, semantic HTML5 from whole RTF documents)
on the RTF reader, which reports a document as events, and the converter
component TTarnock, and the e-mail library (Outlook's encapsulated HTML and
text bodies recovered and sanitized). With a CMake package
(find_package(Tarnock), targets Tarnock::html5, Tarnock::mail,
Tarnock::pictures, Tarnock::rtf, Tarnock::converter) and pkg-config files
(tarnock, tarnock-html5, tarnock-mail, tarnock-pictures, tarnock-rtf,
tarnock-converter).")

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

if(TARGET tarnock_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tarnock)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for one interpreter version (its file name says which).
  string(REGEX MATCH "^[0-9]+" python_major "${TARNOCK_PYTHON_VERSION}")
  string(REGEX MATCH "[0-9]+$" python_minor "${TARNOCK_PYTHON_VERSION}")
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${TARNOCK_PYTHON_VERSION}), python3 (<< ${python_major}.${python_next})")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION "RTF to HTML converter - Python 3 module
The Python package tarnock: tarnock.to_html5() turns an RTF document (bytes,
a buffer, str or a file) into a safe, semantic HTML5 page, and
tarnock.convert() gives the component converter's HTML, byte for byte what
the tarnock tool writes. Conversions release the interpreter's lock.")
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
