# A 64-bit installer for Windows: cpack in the build folder, with Debian's NSIS.
install(TARGETS pelmarok RUNTIME DESTINATION .)
set(CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_NAME Pelmarok)
set(CPACK_PACKAGE_VENDOR DORVANTIK)
set(CPACK_PACKAGE_FILE_NAME pelmarok-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pelmarok)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Pelmarok)
set(CPACK_NSIS_PACKAGE_NAME Pelmarok)
set(CPACK_NSIS_DISPLAY_NAME Pelmarok)
set(CPACK_NSIS_INSTALLED_ICON_NAME pelmarok.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/pelmarok.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/pelmarok.ico)
set(CPACK_NSIS_URL_INFO_ABOUT "http://www.dorvantik.example/")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The Start-menu entry, named as the program calls itself, for the program where it is installed.
set(CPACK_PACKAGE_EXECUTABLES pelmarok Pelmarok)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# No licence text to show, so no licence page.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# A 64-bit installer: Windows on x64 and 64-bit Wine run it as they run the program. The extras
# come before the pages are made; their UTF-8 is marked as such, for makensis reads a file
# without the mark in the build machine's code page. The quotes are escaped twice, for they
# pass through CPackConfig.cmake.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include \\\"${CMAKE_CURRENT_LIST_DIR}/installer_extras.nsh\\\"")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "Call closeRunningProgram")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Call un.closeRunningProgram")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "Call createUninstallEntry")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call removeEnglishUninstallEntry")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Call un.removeOurEntries")
include(CPack)
