# The installed layout and the Debian package (scripts/package builds it).
#
#   bin/patchwell            the launcher: runs the user's own copy of the program folder
#   bin/patchwell-ini        the settings tool, for administrators and vendors
#   lib/patchwell/           the program folder as installed: the program and the
#                            default settings, a template for each user's copy
#   share/patchwell/windows/msagent/chars/Merlin.acs
#                            the assistant's character file, for the Windows folder
#   share/applications/patchwell.desktop, share/icons/hicolor/scalable/apps/patchwell.svg
set(package_assets ${CMAKE_SOURCE_DIR}/assets/package)

install(PROGRAMS ${package_assets}/patchwell-launcher DESTINATION bin RENAME patchwell)
install(TARGETS patchwell-ini RUNTIME DESTINATION bin)
install(TARGETS patchwell RUNTIME DESTINATION lib/patchwell)
install(FILES ${package_assets}/PatchwellDefaults.ini DESTINATION lib/patchwell)
install(FILES ${PATCHWELL_CHARACTER_FILE} DESTINATION share/patchwell/windows/msagent/chars)
install(FILES ${package_assets}/patchwell.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/images/patchwell-icon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME patchwell.svg)
include(${CMAKE_SOURCE_DIR}/cmake/PackageSchedule.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME patchwell)
set(CPACK_PACKAGE_VENDOR "Patchwell developers")
set(CPACK_PACKAGE_CONTACT "Patchwell developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Update wizard for the Quorvane payroll application")
set(CPACK_PACKAGE_DESCRIPTION
    "Patchwell finds the installed Quorvane, checks the vendor's FTP server for a newer version, downloads it with a live progress display and hands over to its updater, with an animated assistant.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform
# plugin (for the X11 display) is loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The assistant's voice and the interface font; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-flite-plugin, fonts-liberation2")
# The files in /etc are the administrator's: an upgrade keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_assets}/conffiles)
include(CPack)
