#!/usr/bin/env bash
# The online pages in the screenshot tour: the real program, copied into a
# sample installation, against a local FTP server, on the current display
# (under a window manager): the connected page, the connection error, the
# update check while it downloads and when it has, nothing newer, and the
# upgrade notice of a new major version. Screenshots go into $1.
#   scripts/lib/tour-online.sh OUT_FOLDER
# Needs PATCHWELL_BIN and PATCHWELL_CHARACTER (see scripts/tour).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sample-installation.sh

out=$1
install=$PWD/build/tour-online
server_root=$install/ftp-server
program=""
server=""

shot() {
  import -window root "$out/$1.png"
  echo "tour: $out/$1.png"
}

wait_for() { # wait_for SECONDS COMMAND...: until the command succeeds
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "tour: gave up waiting for: $*" >&2
  return 1
}

window() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }

press() { # press KEY in the window titled $2 (the wizard by default)
  local id
  id=$(window "${2:-Quorvane Patchwell}")
  xdotool windowactivate --sync "$id" key --clearmodifiers "$1"
}

start_server() { # start_server [THROTTLE]: serves $server_root; sets $port
  exec 3< <(/usr/bin/python3 tests/fixtures/ftp_server.py --root "$server_root" --user quorvane \
              --password tour-password --throttle "${1:-0}" --ignore-stdin)
  server=$!
  read -r port <&3
}

start() { # start HOST: the program with its settings pointing at HOST
  "$PATCHWELL_BIN/patchwell-ini" set "$install/Patchwell/Patchwell.ini" Patchwell HOST "$1"
  WINDIR=$install/Windows PATCHWELL_ASSISTANT_PACE=0 "$install/Patchwell/patchwell" >/dev/null 2>&1 &
  program=$!
  wait_for 10 window "Quorvane Patchwell"
  sleep 1
}

stop() {
  kill "$program" "$server" 2>/dev/null || true
  wait "$program" "$server" 2>/dev/null || true
  server=""
}
trap stop EXIT

next() { press Return; sleep 1; }

make_sample_installation "$install"
settings=$install/Patchwell/Patchwell.ini
cp "$install/Patchwell/PatchwellDefaults.ini" "$settings"
"$PATCHWELL_BIN/patchwell-ini" set "$settings" Patchwell PASS "$("$PATCHWELL_BIN/patchwell-ini" scramble tour-password)"
"$PATCHWELL_BIN/patchwell-ini" set "$settings" Patchwell ShowWizard 0
mkdir -p "$install/Quorvane/Data/Updates" "$server_root/Updates" "$server_root/Notice"
printf '[Version]\r\nVersion=3.30\r\n' > "$server_root/Version.ini"
head -c $((3 * 1024 * 1024)) /dev/urandom > "$server_root/Updates/QuorvaneUpdate.run"

# The connection error: nothing listens on port 1.
start 127.0.0.1:1
next
next
shot online-page3-connection-error
stop

# Connected, then the update check: the download part-way and done.
start_server $((512 * 1024))
start "127.0.0.1:$port"
next
next
shot online-page3-connected
press Return
sleep 2.5
shot online-page4-downloading
wait_for 30 window Patchwell
shot online-page4-download-box
press Return Patchwell
sleep 1
shot online-page4-downloaded
stop

# Now that 3.30 is kept, the server has nothing newer.
start_server
start "127.0.0.1:$port"
next
next
next
shot online-page4-nothing-newer
stop

# A new major version: the upgrade notice with the vendor's picture and icon.
printf '[Version]\r\nVersion=4.0\r\nLogo=Notice/upgrade.gif\r\nIcon=Notice/upgrade.ico\r\nLastVersion=3.95\r\nLastYearPeriod=2025/2026\r\nyearPeriod=2026/2027\r\n' \
  > "$server_root/Version.ini"
convert -size 367x144 gradient:'#1b4f72-#aed6f1' -font DejaVu-Sans-Bold -pointsize 30 -fill white \
  -gravity center -annotate 0 'Quorvane 4.0' "$server_root/Notice/upgrade.gif"
convert -size 32x32 xc:'#1b4f72' -fill white -draw 'circle 16,16 16,4' "$server_root/Notice/upgrade.ico"
start_server
start "127.0.0.1:$port"
next
next
press Return
wait_for 20 window "Quorvane® Version 4.0 Upgrade Notice"
sleep 1
shot online-upgrade-notice
press Return "Quorvane® Version 4.0 Upgrade Notice"
sleep 1
shot online-page4-after-notice
stop
