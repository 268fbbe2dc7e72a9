# The installed layout and the Debian package (scripts/package builds it).
#
#   /etc/patchwell/PatchwellDefaults.ini
#                            the administrator's defaults, a configuration file:
#                            each user's starting settings and the vendor's keys
#   bin/patchwell            the launcher: runs the user's own copy of the program folder
#   bin/patchwell-ini        the settings tool, for administrators and vendors
#   bin/patchwell-publish    the vendor's tool that signs and publishes an update
#   lib/patchwell/           the program as installed, a template for each user's copy
#   share/patchwell/windows/msagent/chars/Merlin.acs
#                            the assistant's character file, for the Windows folder
#   share/applications/patchwell.desktop, share/icons/hicolor/scalable/apps/patchwell.svg
#   share/man/man1/          the commands' manual pages
#   share/doc/patchwell/     the changelog and the copyright file
set(package_assets ${CMAKE_SOURCE_DIR}/assets/package)

install(PROGRAMS ${package_assets}/patchwell-launcher DESTINATION bin RENAME patchwell)
install(TARGETS patchwell-ini patchwell-publish RUNTIME DESTINATION bin)
install(TARGETS patchwell RUNTIME DESTINATION lib/patchwell)
# Beside /usr, not under the installation prefix: the launcher finds it there.
install(FILES ${package_assets}/PatchwellDefaults.ini DESTINATION /etc/patchwell)
install(FILES ${PATCHWELL_CHARACTER_FILE} DESTINATION share/patchwell/windows/msagent/chars)
install(FILES ${package_assets}/patchwell.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/images/patchwell-icon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME patchwell.svg)
include(${CMAKE_SOURCE_DIR}/cmake/PackageSchedule.cmake)

# Manual pages and the changelog, compressed as Debian keeps them (gzip -9, no
# name or time stamp inside, so that the same text gives the same bytes).
set(package_compressed)
foreach(source man/patchwell.1 man/patchwell-ini.1 man/patchwell-publish.1 changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/package-files/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package-files
    COMMAND gzip -9 -n -c ${package_assets}/${source} > ${compressed}
    DEPENDS ${package_assets}/${source} VERBATIM)
  list(APPEND package_compressed ${compressed})
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_compressed})
install(FILES ${CMAKE_BINARY_DIR}/package-files/patchwell.1.gz ${CMAKE_BINARY_DIR}/package-files/patchwell-ini.1.gz
              ${CMAKE_BINARY_DIR}/package-files/patchwell-publish.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/package-files/changelog.gz ${package_assets}/copyright DESTINATION share/doc/patchwell)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME patchwell)
set(CPACK_PACKAGE_VENDOR "Patchwell developers")
set(CPACK_PACKAGE_CONTACT "Patchwell developers <patchwell@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Patchwell developers <patchwell@example.org>")
# The first line is the synopsis; CPack indents the rest as the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "update wizard for the Quorvane payroll application
Patchwell finds the installed Quorvane, checks the vendor's FTP server for a
newer version, downloads it with a live progress display and hands over to
its updater, or announces a new major version. Updates can be required to
carry the vendor's signature, and the server can be required to speak TLS.
An animated assistant, Merlin, speaks the wizard's pages.

The administrator's defaults, /etc/patchwell/PatchwellDefaults.ini, reach
every user at their next start. The package also holds patchwell-ini, which
edits Patchwell's settings files, and patchwell-publish, with which a vendor
signs an update and publishes it on the update server in one command.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link, Qt's X11 platform plugin among them (Debian
# 12's libqt6gui6 holds it), come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The wizard loads libcurl when it first connects, so no link names it there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.88)")
# The assistant's voice and the interface font; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-flite-plugin, fonts-liberation2")
# The files in /etc are the administrator's: an upgrade keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_assets}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
