# A Debian package of the installed program: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME pelmarok)
set(CPACK_PACKAGE_VENDOR DORVANTIK)
set(CPACK_PACKAGE_CONTACT "DORVANTIK <info@dorvantik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puts a picture onto a phone's miniSD card as a camera photo")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelmarok copies a picture file into the camera folder of a phone's miniSD card\n under a fresh camera-style name, so that the phone lists it among its own\n photos. Its windows are in Japanese.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.dorvantik.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows need a Japanese font; Qt's own dialogs speak Japanese with its translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

set(PELMAROK_CHANGELOG_DATE "Fri, 18 Dec 2026 00:00:00 +0000")
configure_file(${PROJECT_SOURCE_DIR}/resources/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(pelmarok_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/resources/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmarok)
install(FILES ${PROJECT_SOURCE_DIR}/resources/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelmarok)
include(CPack)
