# Install rules and Debian packages.
#   cmake --install build --strip [--component client|server]    (prefix: CMAKE_INSTALL_PREFIX)
#   bash scripts/package                                          (dist/*.deb through CPack)
# An installed program reads its content from <prefix>/share/<package> beside its bin folder:
#   brinewick         bin/, share/brinewick/resources, a desktop entry and an icon
#   brinewick-server  bin/, share/brinewick-server/{catalogue,resources}, a systemd unit and
#                     its default settings in <sysconfdir>/brinewick-server/server.json
# The default prefix is the packages' own, /usr (settings in /etc, state in /var).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

if(TARGET brinewick)
  install(TARGETS brinewick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  install(DIRECTORY ${BRINEWICK_CONTENT_DIR}/resources DESTINATION ${CMAKE_INSTALL_DATADIR}/brinewick COMPONENT client)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/brinewick.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  install(FILES ${BRINEWICK_CONTENT_DIR}/icon/brinewick.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT client)
endif()

if(TARGET brinewick-server)
  set(server_share ${CMAKE_INSTALL_DATADIR}/brinewick-server)
  install(TARGETS brinewick-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(DIRECTORY ${BRINEWICK_CONTENT_DIR}/catalogue DESTINATION ${server_share} COMPONENT server)
  install(FILES ${BRINEWICK_CONTENT_DIR}/resources/key.txt DESTINATION ${server_share}/resources COMPONENT server)
  install(FILES ${BRINEWICK_CONTENT_DIR}/resources/Table/BeltList.txt
          DESTINATION ${server_share}/resources/Table COMPONENT server)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/brinewick-server.service.in
                 ${CMAKE_BINARY_DIR}/packaging/brinewick-server.service @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/server.json.in ${CMAKE_BINARY_DIR}/packaging/server.json @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/brinewick-server.service
          DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/server.json
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/brinewick-server COMPONENT server)
  # The settings file is the operator's: kept across upgrades, removed on purge.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/brinewick-server/server.json\n")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brinewick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brinewick")
set(CPACK_PACKAGE_CONTACT "Brinewick maintainers <maintainers@brinewick.invalid>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://brinewick.invalid/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME brinewick)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION games)
# Latin text, then Hangul and Kana (the renderer picks a face per glyph).
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "Undersea arcade machine: a medal dropper joined to a four-reel slot wheel
The desktop client of Brinewick. Every outcome is decided by a game server; the
client animates what it reports.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME brinewick-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION games)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Reference server of Brinewick: game link, web API and asset catalogue
Decides every outcome of the machine from its data tables, keeps players in
SQLite, and serves the client's remote assets. A systemd unit is included
(not enabled); settings are read from /etc/brinewick-server/server.json.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
include(CPack)
