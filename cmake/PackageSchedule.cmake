# The scheduled check (patchwell --scheduled), started by the desktop:
#
#   /etc/xdg/autostart/patchwell-scheduled.desktop
#                            at every login (a configuration file: an administrator
#                            may add Hidden=true to it)
#   lib/systemd/user/patchwell-scheduled.service, .timer
#                            every hour, for sessions that stay open for days; the
#                            timer is enabled for every user by its link in
#                            lib/systemd/user/timers.target.wants
set(schedule_assets ${CMAKE_SOURCE_DIR}/assets/package)

install(FILES ${schedule_assets}/patchwell-scheduled.desktop DESTINATION /etc/xdg/autostart)
install(FILES ${schedule_assets}/patchwell-scheduled.service ${schedule_assets}/patchwell-scheduled.timer
        DESTINATION lib/systemd/user)
set(schedule_link ${CMAKE_BINARY_DIR}/package-links/timers.target.wants/patchwell-scheduled.timer)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-links/timers.target.wants)
file(CREATE_LINK ../patchwell-scheduled.timer ${schedule_link} SYMBOLIC)
install(FILES ${schedule_link} DESTINATION lib/systemd/user/timers.target.wants)
