#!/usr/bin/env bash
# Checks an installed Patchwell as a user meets it, on the current X display
# (under openbox, which it starts):
#   installed-program.sh ROOT              a tree that holds usr/ (from dpkg -x, or DESTDIR)
#   installed-program.sh --install BUILD   installs the build folder BUILD into a
#                                          temporary root first (cmake --install, DESTDIR;
#                                          the variable CMAKE names another cmake)
#
# With a private home folder it runs the installed launcher twice:
#  1. with a Windows folder whose win.ini names no Quorvane: the program says on
#     standard error where it looked, shows its not-found box and ends with status 1;
#  2. with Quorvane installed and the Windows folder in its default place: the
#     launcher lays out the user's program folder and the character file, with
#     a link to the administrator's defaults in ROOT/etc (replacing a copy that
#     an earlier version left), the first run copies the default settings and
#     says so, page 1 is laid out with the assistant, and Cancel ends the
#     program with status 0;
#  3. the scheduled check, as the desktop starts it at login and every hour:
#     its autostart entry and user timer are installed, and without a display
#     a first check that cannot connect says so, and a second is not due.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/x11-driving.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/patchwell-installed.XXXXXX")
wm=""
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "installed-program: $*" >&2
  if [ -s "$work/stderr" ]; then
    echo "installed-program: the program's standard error:" >&2
    sed 's/^/  /' "$work/stderr" >&2
  fi
  exit 1
}

if [ "${1:-}" = "--install" ]; then
  root=$work/root
  DESTDIR=$root "${CMAKE:-cmake}" --install "$2" --prefix /usr >/dev/null || fail "cmake --install $2 failed"
else
  root=$(readlink -f "$1")
fi

for file in usr/bin/patchwell usr/bin/patchwell-ini usr/bin/patchwell-publish usr/lib/patchwell/patchwell \
  etc/patchwell/PatchwellDefaults.ini usr/share/patchwell/windows/msagent/chars/Merlin.acs \
  usr/share/applications/patchwell.desktop usr/share/icons/hicolor/scalable/apps/patchwell.svg \
  usr/share/man/man1/patchwell.1.gz usr/share/man/man1/patchwell-ini.1.gz usr/share/man/man1/patchwell-publish.1.gz \
  usr/share/doc/patchwell/copyright usr/share/doc/patchwell/changelog.gz; do
  [ -s "$root/$file" ] || fail "$file is not installed"
done
grep -qx 'Exec=patchwell' "$root/usr/share/applications/patchwell.desktop" || fail "the desktop entry does not run patchwell"
grep -qx 'Icon=patchwell' "$root/usr/share/applications/patchwell.desktop" || fail "the desktop entry names another icon"
defaults=$root/etc/patchwell/PatchwellDefaults.ini
[ "$("$root/usr/bin/patchwell-ini" get "$defaults" Patchwell SEECONFIG)" = 1 ] ||
  fail "the installed default settings do not read as valid"

export HOME=$work/home
unset XDG_DATA_HOME
user_data=$HOME/.local/share/patchwell
mkdir -p "$HOME" "$work/Quorvane/Data" "$work/no-quorvane"
printf '[Registration]\r\nParentDataPath=%s\r\nVersionNumber=3.25\r\n' "$work/Quorvane/Data" >"$work/Quorvane/Client.ini"

program_ended() { ! kill -0 "$program" 2>/dev/null; }
page_laid_out() { grep -qx "Patchwell: page $1 laid out" "$work/stderr"; }

# run_installed [VARIABLE=VALUE...]: starts the installed launcher in the background.
run_installed() {
  : >"$work/stderr"
  env "$@" PATCHWELL_REPORT_PAGES=1 PATCHWELL_ASSISTANT_PACE=0 "$root/usr/bin/patchwell" 2>"$work/stderr" &
  program=$!
}

# wait_for_end: waits for the program's end; its exit status goes into $status.
wait_for_end() {
  within 30 "the program's end" program_ended
  status=0
  wait "$program" || status=$?
  program=""
}

start_window_manager wm

# 1. Quorvane not found.
run_installed WINDIR="$work/no-quorvane"
box=$(wait_for_window "Patchwell  -  PROGRAM FOLDER NOT FOUND  ")
press "$box" Return
wait_for_end
[ "$status" = 1 ] || fail "the program ended with status $status after its not-found box, not 1"
grep -qxF "Patchwell: Quorvane's program folder is read from the key ProgramPath of section [Quorvane] in $work/no-quorvane/win.ini, and that file does not exist." \
  "$work/stderr" || fail "standard error does not say where Quorvane was looked for"

# 2. Quorvane installed; the Windows folder in its default place.
mkdir -p "$user_data/windows" "$user_data/program"
printf '[Quorvane]\r\nProgramPath=%s\r\n' "$work/Quorvane" >"$user_data/windows/win.ini"
# A copy of the defaults, as an earlier launcher left it, in place of the link that step 1 made.
rm -f "$user_data/program/PatchwellDefaults.ini"
printf '[Patchwell]\r\nSEECONFIG=1\r\nUpdatePublicKey=a stale copy\r\n' >"$user_data/program/PatchwellDefaults.ini"
run_installed
notice=$(wait_for_window "Patchwell")
press "$notice" Return
deadline=$((SECONDS + 30))
until page_laid_out 1; do
  program_ended && fail "the program ended before page 1 was laid out"
  has_window "Patchwell" && fail "a second message box came up before page 1"
  [ $SECONDS -lt $deadline ] || fail "page 1 was not laid out within 30 seconds"
  sleep 0.1
done
wizard=$(wait_for_window "Quorvane Patchwell")
click "$wizard" 52 260 # Cancel
wait_for_end
[ "$status" = 0 ] || fail "Cancel ended the program with status $status, not 0"

cmp -s "$root/usr/lib/patchwell/patchwell" "$user_data/program/patchwell" || fail "the user's program folder holds no copy of the program"
cmp -s "$root/usr/share/patchwell/windows/msagent/chars/Merlin.acs" "$user_data/windows/msagent/chars/Merlin.acs" ||
  fail "the character file was not put into the Windows folder"
[ "$(readlink "$user_data/program/PatchwellDefaults.ini")" = "$(readlink -f "$defaults")" ] ||
  fail "the user's program folder does not link to the administrator's defaults"
cmp -s "$defaults" "$user_data/program/Patchwell.ini" ||
  fail "the first run did not copy the administrator's default settings to the user's Patchwell.ini"
# 3. The scheduled check, as the desktop starts it: at login and every hour.
for file in etc/xdg/autostart/patchwell-scheduled.desktop usr/lib/systemd/user/patchwell-scheduled.service \
  usr/lib/systemd/user/patchwell-scheduled.timer; do
  [ -s "$root/$file" ] || fail "$file is not installed"
done
grep -qx 'Exec=patchwell --scheduled' "$root/etc/xdg/autostart/patchwell-scheduled.desktop" ||
  fail "the autostart entry does not run patchwell --scheduled"
grep -qx 'ExecStart=/usr/bin/patchwell --scheduled' "$root/usr/lib/systemd/user/patchwell-scheduled.service" ||
  fail "the user service does not run patchwell --scheduled"
[ "$(readlink "$root/usr/lib/systemd/user/timers.target.wants/patchwell-scheduled.timer")" = ../patchwell-scheduled.timer ] ||
  fail "the hourly timer is not enabled for every user"
# The installed defaults name no server: the first check is due and cannot
# connect; the next one is not due before the schedule's week has passed. Both
# without a display, and the second without a word.
mkdir -m 0700 "$work/runtime"
scheduled() { env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" "$root/usr/bin/patchwell" --scheduled 2>"$work/stderr"; }
status=0
scheduled || status=$?
[ "$status" = 1 ] || fail "the first scheduled check ended with status $status, not 1"
grep -q '^Patchwell: Patchwell could not connect to the update server: ' "$work/stderr" ||
  fail "the first scheduled check does not say that it could not connect"
scheduled || fail "the second scheduled check, not due, ended with status $?"
[ ! -s "$work/stderr" ] || fail "the second scheduled check, not due, said something"

echo "installed-program: the installed Patchwell in $root works"
