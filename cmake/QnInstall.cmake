# Install rules and the Debian package. The program goes to libexec; the launcher that makes
# the user's profile from the shipped data and starts the program in it is the command on the
# PATH. Everything shipped lies under share/qncatalogue, found from the launcher's location.
#     cmake --install <build> --prefix <root>/usr      (or: cpack --config <build>/CPackConfig.cmake)
include(GNUInstallDirs)

set(QN_PACKAGE_DIR ${QN_SOURCE_ROOT}/desktop/package)
set(QN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/qncatalogue)
set(QN_APP_ID org.qncatalogue.qncatalogue)

install(TARGETS qncatalogue RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qncatalogue)
install(PROGRAMS ${QN_PACKAGE_DIR}/qncatalogue-launcher.sh
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qncatalogue)
install(DIRECTORY ${QN_SOURCE_ROOT}/data/profile/ DESTINATION ${QN_SHARE_DIR}/profile)
install(FILES ${QN_SOURCE_ROOT}/data/catalogue.sql DESTINATION ${QN_SHARE_DIR})
install(DIRECTORY ${QN_SOURCE_ROOT}/help/ DESTINATION ${QN_SHARE_DIR}/help)
install(FILES ${QN_PACKAGE_DIR}/${QN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QN_PACKAGE_DIR}/${QN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QN_PACKAGE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon theme, drawn from the program's own artwork, and the compressed manual and changelog.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(QN_ICON_DIR ${CMAKE_BINARY_DIR}/package/icons)
set(QN_ICON_STAMP ${CMAKE_BINARY_DIR}/package/icons.stamp)
add_custom_command(OUTPUT ${QN_ICON_STAMP}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${QN_ICON_DIR}
                   COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                           $<TARGET_FILE:qn_draw_artwork> --icons ${QN_ICON_DIR}
                   COMMAND ${CMAKE_COMMAND} -E touch ${QN_ICON_STAMP}
                   DEPENDS qn_draw_artwork
                   COMMENT "Drawing the icon theme")
set(QN_MAN_PAGE ${CMAKE_BINARY_DIR}/package/qncatalogue.1.gz)
set(QN_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
add_custom_command(OUTPUT ${QN_MAN_PAGE}
                   COMMAND gzip -9nc ${QN_PACKAGE_DIR}/qncatalogue.1 > ${QN_MAN_PAGE}
                   DEPENDS ${QN_PACKAGE_DIR}/qncatalogue.1)
add_custom_command(OUTPUT ${QN_CHANGELOG}
                   COMMAND gzip -9nc ${QN_PACKAGE_DIR}/changelog > ${QN_CHANGELOG}
                   DEPENDS ${QN_PACKAGE_DIR}/changelog)
add_custom_target(qn_package_files ALL DEPENDS ${QN_ICON_STAMP} ${QN_MAN_PAGE} ${QN_CHANGELOG})
install(DIRECTORY ${QN_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package (cpack -G DEB): the libraries' packages found by dpkg-shlibdeps, the
# launcher's tools and Qt's platform and picture-format plug-ins named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qncatalogue)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The QN Catalogue developers")
set(CPACK_PACKAGE_CONTACT "QN Catalogue developers <developers@qncatalogue.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of pictures with search, browse and export")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qncatalogue.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sqlite3, libxml2-utils, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The long description; CPack indents each line by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pictures come in from files, folders, zip archives or a scanner; each is
copied or converted into one repository folder, or left on a removable
volume, and gets an entry in one catalogue: technical and general data,
descriptions in several languages, authors, distributors, groups, usage
limits and history. Pictures are searched, browsed, edited, shown as
slideshows and exported; the catalogue is backed up in two generations.")
include(CPack)
