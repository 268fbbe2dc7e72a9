#!/usr/bin/env bash
# The main window's part of the screenshot tour: runs the real program, copied
# into a sample installation, on the current display (under a window manager),
# drives it as a user would with xdotool and saves screenshots into $1.
#   scripts/lib/tour-wizard.sh OUT_FOLDER
# Needs PATCHWELL_BIN and PATCHWELL_CHARACTER (see scripts/tour).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sample-installation.sh

out=$1
install=$PWD/build/tour-installation
program=""

shot() {
  import -window root "$out/$1.png"
  echo "tour: $out/$1.png"
}

start() { # start PACE: runs the program in the background
  # As on a Plasma desktop, whose icon theme (Breeze) gives the message boxes their icons.
  XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 \
    WINDIR=$install/Windows PATCHWELL_ASSISTANT_PACE=$1 "$install/Patchwell/patchwell" >/dev/null 2>&1 &
  program=$!
}

stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

window_shown() { # waits until a window titled $1 is mapped
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "tour: no window titled '$1' appeared" >&2
  return 1
}

press() { # press KEY in the wizard's window
  local id
  id=$(xdotool search --onlyvisible --name "Quorvane Patchwell" | head -n 1)
  xdotool windowactivate --sync "$id" key --clearmodifiers "$1"
}

assistant_hidden() { # waits until the assistant has left the screen and the page goes on
  for _ in $(seq 1 300); do
    if ! xdotool search --onlyvisible --name '^Assistant$' >/dev/null 2>&1; then
      sleep 1 # the window goes a moment before the character's Hide ends
      return 0
    fi
    sleep 0.2
  done
  echo "tour: the assistant is still on the screen" >&2
  return 1
}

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

make_sample_installation "$install"
waiting_update
# The running product, which refuses to close: the hand-off will ask the user.
"$PATCHWELL_BIN/product-standin" --ignore-close >/dev/null 2>&1 &
product=$!
sleep 1

# First run, at the natural pace: no user settings yet, so the defaults are
# copied and the user is told.
start 1
window_shown "Patchwell"
sleep 1
shot wizard-settings-fallback
xdotool key Return
# Page 1 while the assistant greets the user.
window_shown "Quorvane Patchwell"
sleep 4
shot wizard-page1-speaking
sleep 8
shot wizard-page1-speaking-later
assistant_hidden
# Page 2 with the downloaded update: he reads it out beside Install.
press alt+n
sleep 8
shot wizard-page2-install-speech
assistant_hidden
# Install: the product refuses to close, and the box asks the user to close it.
press alt+i
for _ in $(seq 1 150); do
  xdotool search --onlyvisible --name '^Patchwell$' >/dev/null 2>&1 && break
  sleep 0.2
done
window_shown '^Patchwell$'
sleep 2
shot wizard-unable-to-close
xdotool key Escape
wait "$program" 2>/dev/null || true
kill "$product" 2>/dev/null || true
wait "$product" 2>/dev/null || true

# Page 2 with nothing waiting (quick assistant).
rm -f "$install/Quorvane/Data/Version.ini"
start 0
window_shown "Quorvane Patchwell"
sleep 2
shot wizard-page1
press alt+n
sleep 2
shot wizard-page2-nothing-waiting
stop

# Page 2 with a downloaded update waiting, first with its file, then without it.
waiting_update
start 0
window_shown "Quorvane Patchwell"
sleep 2
press alt+n
sleep 2
shot wizard-page2-update-waiting
stop
waiting_update missing
start 0
window_shown "Quorvane Patchwell"
sleep 2
press alt+n
sleep 2
shot wizard-page2-update-missing
stop

# The start-up messages that end the program.
fatal() { # fatal NAME: with the installation broken as the caller left it
  start 0
  sleep 2
  shot "$1"
  stop
}
cp "$install/Windows/win.ini" "$install/win.ini.good"
printf '[Quorvane]\r\nProgramPath=/opt/missing/Quorvane\r\n' > "$install/Windows/win.ini"
fatal wizard-fatal-program-folder
cp "$install/win.ini.good" "$install/Windows/win.ini"
cp "$install/Quorvane/Client.ini" "$install/Client.ini.good"
printf '[Registration]\r\nParentDataPath=/srv/missing/Data\r\n' > "$install/Quorvane/Client.ini"
fatal wizard-fatal-data-folder
cp "$install/Client.ini.good" "$install/Quorvane/Client.ini"
printf '[Patchwell]\r\nSEECONFIG=maybe\r\n' > "$install/Patchwell/Patchwell.ini"
printf '[Patchwell]\r\nSEECONFIG=\r\n' > "$install/Patchwell/PatchwellDefaults.ini"
start 0
sleep 2
xdotool key Return
sleep 1
shot wizard-fatal-no-settings
stop
