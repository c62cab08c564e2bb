# The Debian package (make deb, scripts/deb.sh): CPack's DEB generator over the install
# rules, with what Debian adds to them: the shell completion, /usr/share/doc/kt4,
# stripped programs, compressed manual pages and changelog (deb_stage.cmake).
# docs/packaging.md says why each choice was made.

install(FILES completion/kt4-tool.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kt4-tool)
install(FILES packaging/copyright packaging/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kt4)

# The maintainer is the one who signed the latest changelog entry, so the two cannot differ.
file(STRINGS packaging/changelog KT4_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" KT4_MAINTAINER "${KT4_CHANGELOG_TRAILER}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kt4)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KT4_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EEPROM data editor for KM214 hand-held radios")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A full-screen text-mode editor for the channel plan and the radio-wide
settings of the KM214 family of hand-held two-way radios (band variants
L, V and U). It keeps them in 664-byte data files, prints a report and
reads or writes a radio through a serial interface box.

kt4-tool does the same from scripts: it checks data files, converts
them to and from JSON and CSV, prints the report, programs a fleet of
radios side by side and plays a radio on a pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the binaries link (dpkg-shlibdeps), never a hand list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Whatever the umask of the one who builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_stage.cmake)
include(CPack)
