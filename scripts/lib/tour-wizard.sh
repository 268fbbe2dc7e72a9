#!/usr/bin/env bash
# The main window's part of the screenshot tour: runs the real program, copied
# into a sample installation, on the current display (under a window manager),
# drives it as a user would with xdotool and saves screenshots into $1. Every
# step waits for what it needs (a window, its focus, a page laid out, the
# assistant speaking or gone, the screen drawn), never for a fixed time.
#   scripts/lib/tour-wizard.sh OUT_FOLDER
# Needs PATCHWELL_BIN and PATCHWELL_CHARACTER (see scripts/tour).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sample-installation.sh
source scripts/lib/x11-driving.sh
source scripts/lib/tour-driving.sh

out=$1
install=$PWD/build/tour-installation
work=$(mktemp -d "${TMPDIR:-/tmp}/patchwell-tour.XXXXXX")
log=$work/patchwell.log
product=""

cleanup() {
  stop
  [ -z "$product" ] || kill "$product" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

waiting_update() { # a downloaded update 3.30 waits; with its file unless told "missing"
  mkdir -p "$install/Quorvane/Data/Updates"
  printf '[Version]\r\nVersion=3.30\r\nPATH=~~/Updates/QuorvaneUpdate.run\r\nLastChecked=%s\r\n' \
    "$(LC_ALL=C date '+%-d %b %Y at %-I:%M %P')" > "$install/Quorvane/Data/Version.ini"
  rm -f "$install/Quorvane/Data/Updates/QuorvaneUpdate.run"
  if [ "${1:-}" != missing ]; then
    printf '#!/bin/sh\necho updating\n' > "$install/Quorvane/Data/Updates/QuorvaneUpdate.run"
    chmod +x "$install/Quorvane/Data/Updates/QuorvaneUpdate.run"
  fi
}

# Where the character's window stands now: of the windows titled "Assistant"
# (the character and his balloon), the one of the character's size, 128 pixels
# square on a plain screen.
character_size=$((128 * ${QT_SCALE_FACTOR:-1}))
character_place() {
  local id geometry
  for id in $(xdotool search --onlyvisible --name '^Assistant$' 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null) || continue
    if grep -q "Geometry: ${character_size}x${character_size}\$" <<<"$geometry"; then
      sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p' <<<"$geometry"
      return 0
    fi
  done
  return 1
}
moved_from() { local now; now=$(character_place) && [ -n "$now" ] && [ "$now" != "$1" ]; }

make_sample_installation "$install"
waiting_update
# The running product, which refuses to close: the hand-off will ask the user.
"$PATCHWELL_BIN/product-standin" --ignore-close --mark "$work/product.window" >/dev/null 2>&1 &
product=$!
within 30 "the stand-in product's window" test -s "$work/product.window"

# First run, at the natural pace: no user settings yet, so the defaults are
# copied and the user is told.
start 1
box=$(wait_for_window "Patchwell") || exit 1
settled_shot wizard-settings-fallback "$box"
press "$box" Return
# Page 1 while the assistant greets the user: his first words beside the
# window's corner, then, once he has moved beside the page, his last ones.
wizard id
within 60 "the assistant's greeting" assistant_speaks
first_place=$(character_place) || fail "no window of the character's size among the assistant's"
last_words_shot wizard-page1-speaking
within 90 "the assistant's move beside the page" moved_from "$first_place"
within 30 "the assistant's last words on page 1" assistant_speaks
last_words_shot wizard-page1-speaking-later
wait_for_page 1
# Page 2 with the downloaded update: he reads it out beside Install.
wizard id
press "$id" alt+n
within 60 "the assistant's words beside Install" assistant_speaks
last_words_shot wizard-page2-install-speech
wait_for_page 2
# Install: the product refuses to close, and the box asks the user to close it.
wizard id
press "$id" alt+i
box=$(wait_for_another_window "Patchwell" "" 120) || exit 1
settled_shot wizard-unable-to-close "$box"
press "$box" Escape
within 30 "Patchwell's end after Cancel in the box" program_ended
stop
kill "$product" 2>/dev/null || true
wait "$product" 2>/dev/null || true
product=""

# Page 2 with nothing waiting (quick assistant).
rm -f "$install/Quorvane/Data/Version.ini"
start 0
wait_for_page 1
settled_shot wizard-page1
wizard id
press "$id" alt+n
wait_for_page 2
settled_shot wizard-page2-nothing-waiting
stop

# Page 2 with a downloaded update waiting, first with its file, then without it.
for state in present missing; do
  waiting_update "$state"
  start 0
  wait_for_page 1
  wizard id
  press "$id" alt+n
  wait_for_page 2
  if [ "$state" = present ]; then
    settled_shot wizard-page2-update-waiting
  else
    settled_shot wizard-page2-update-missing
  fi
  stop
done

# The start-up messages that end the program.
fatal() { # fatal NAME TITLE: with the installation broken as the caller left it
  start 0
  wait_for_window "$2" >/dev/null || exit 1
  settled_shot "$1"
  stop
}
cp "$install/Windows/win.ini" "$work/win.ini.good"
printf '[Quorvane]\r\nProgramPath=/opt/missing/Quorvane\r\n' > "$install/Windows/win.ini"
fatal wizard-fatal-program-folder "Patchwell  -  PROGRAM FOLDER NOT FOUND  "
cp "$work/win.ini.good" "$install/Windows/win.ini"
cp "$install/Quorvane/Client.ini" "$work/Client.ini.good"
printf '[Registration]\r\nParentDataPath=/srv/missing/Data\r\n' > "$install/Quorvane/Client.ini"
fatal wizard-fatal-data-folder "Patchwell  -  DATA DIRECTORY FOLDER NOT FOUND  "
cp "$work/Client.ini.good" "$install/Quorvane/Client.ini"
printf '[Patchwell]\r\nSEECONFIG=maybe\r\n' > "$install/Patchwell/Patchwell.ini"
printf '[Patchwell]\r\nSEECONFIG=\r\n' > "$install/Patchwell/PatchwellDefaults.ini"
start 0
box=$(wait_for_window "Patchwell") || exit 1
press "$box" Return
wait_for_another_window "Patchwell" "$box" >/dev/null || exit 1
settled_shot wizard-fatal-no-settings
stop
