# A 64-bit installer for Windows: cpack in the build folder, with Debian's NSIS. The script is
# our own (NSIS.template.in, found through CMAKE_MODULE_PATH), so that every page and box is in
# Japanese and an upgrade installs over the copy in place.
install(TARGETS pelmarok RUNTIME DESTINATION .)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_NAME Pelmarok)
set(CPACK_PACKAGE_VENDOR DORVANTIK)
set(CPACK_PACKAGE_FILE_NAME pelmarok-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pelmarok)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Pelmarok)
set(CPACK_NSIS_PACKAGE_NAME Pelmarok)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/pelmarok.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/pelmarok.ico)
# A 64-bit installer: Windows on x64 and 64-bit Wine run it as they run the program. The extras
# are included after the pages, whose controls they set; their UTF-8 is marked as such, for
# makensis reads a file without the mark in the build machine's code page. The quotes are
# escaped twice, for they pass through CPackConfig.cmake.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!define PELMAROK_INSTALLER_EXTRAS \\\"${CMAKE_CURRENT_LIST_DIR}/installer_extras.nsh\\\"
!define PELMAROK_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0
!define PELMAROK_URL \\\"http://www.dorvantik.example/\\\"")
include(CPack)
