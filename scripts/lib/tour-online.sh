#!/usr/bin/env bash
# The online pages in the screenshot tour: the real program, copied into a
# sample installation, against a local FTP server, on the current display
# (under a window manager): the connected page, the connection error, the
# update check while it downloads and when it has, nothing newer, and the
# upgrade notice of a new major version. Screenshots go into $1. Every step
# waits for what it needs (a window, its focus, a page laid out, the download
# under way, the screen drawn), never for a fixed time.
#   scripts/lib/tour-online.sh OUT_FOLDER
# Needs PATCHWELL_BIN and PATCHWELL_CHARACTER (see scripts/tour).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sample-installation.sh
source scripts/lib/x11-driving.sh
source scripts/lib/tour-driving.sh

out=$1
install=$PWD/build/tour-online
server_root=$install/ftp-server
work=$(mktemp -d "${TMPDIR:-/tmp}/patchwell-tour.XXXXXX")
log=$work/patchwell.log
server=""
port=""

start_server() { # start_server [THROTTLE]: serves $server_root; sets $port
  exec 3< <(exec /usr/bin/python3 tests/fixtures/ftp_server.py --root "$server_root" --user quorvane \
              --password tour-password --throttle "${1:-0}" --ignore-stdin)
  server=$!
  read -r -t 30 port <&3 || fail "the FTP server did not start"
  [[ "$port" =~ ^[0-9]+$ ]] || fail "the FTP server said \"$port\" instead of its port"
}

stop_server() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  server=""
}

cleanup() {
  stop
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# online HOST: the program, its settings pointing at HOST, on page 1.
online() {
  "$PATCHWELL_BIN/patchwell-ini" set "$install/Patchwell/Patchwell.ini" Patchwell HOST "$1"
  start 0
  wait_for_page 1
}

# next PAGE: Enter, which presses Next (it has the focus), then the page laid out.
next() {
  local id
  wizard id
  press "$id" Return
  wait_for_page "$1"
}

# A good part of the update file has arrived: the program holds it open, under
# a hidden temporary name or none at all, in the update's folder.
download_under_way() {
  local fd
  for fd in /proc/"$program"/fd/*; do
    case $(readlink "$fd" 2>/dev/null) in
      "$install"/Quorvane/Data/Updates/*)
        [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -ge 700000 ] && return 0 ;;
    esac
  done
  return 1
}

make_sample_installation "$install"
settings=$install/Patchwell/Patchwell.ini
cp "$install/Patchwell/PatchwellDefaults.ini" "$settings"
"$PATCHWELL_BIN/patchwell-ini" set "$settings" Patchwell PASS "$("$PATCHWELL_BIN/patchwell-ini" scramble tour-password)"
"$PATCHWELL_BIN/patchwell-ini" set "$settings" Patchwell ShowWizard 0
mkdir -p "$install/Quorvane/Data/Updates" "$server_root/Updates" "$server_root/Notice"
printf '[Version]\r\nVersion=3.30\r\n' > "$server_root/Version.ini"
head -c $((3 * 1024 * 1024)) /dev/urandom > "$server_root/Updates/QuorvaneUpdate.run"

# The connection error: nothing listens on port 1.
online 127.0.0.1:1
next 2
next 3
settled_shot online-page3-connection-error
stop

# Connected, then the update check: the download part-way and done.
start_server $((512 * 1024))
online "127.0.0.1:$port"
next 2
next 3
settled_shot online-page3-connected
wizard id
press "$id" Return
within 60 "the download's progress" download_under_way
shot online-page4-downloading
box=$(wait_for_window Patchwell) || exit 1
settled_shot online-page4-download-box
press "$box" Return
wait_for_page 4
settled_shot online-page4-downloaded
stop
stop_server

# Now that 3.30 is kept, the server has nothing newer.
start_server
online "127.0.0.1:$port"
next 2
next 3
next 4
settled_shot online-page4-nothing-newer
stop
stop_server

# A new major version: the upgrade notice with the vendor's picture and icon.
printf '[Version]\r\nVersion=4.0\r\nLogo=Notice/upgrade.gif\r\nIcon=Notice/upgrade.ico\r\nLastVersion=3.95\r\nLastYearPeriod=2025/2026\r\nyearPeriod=2026/2027\r\n' \
  > "$server_root/Version.ini"
convert -size 367x144 gradient:'#1b4f72-#aed6f1' -font DejaVu-Sans-Bold -pointsize 30 -fill white \
  -gravity center -annotate 0 'Quorvane 4.0' "$server_root/Notice/upgrade.gif"
convert -size 32x32 xc:'#1b4f72' -fill white -draw 'circle 16,16 16,4' "$server_root/Notice/upgrade.ico"
start_server
online "127.0.0.1:$port"
next 2
next 3
wizard id
press "$id" Return
notice=$(wait_for_window "Quorvane® Version 4.0 Upgrade Notice") || exit 1
settled_shot online-upgrade-notice
press "$notice" Return
wait_for_page 4
settled_shot online-page4-after-notice
stop
stop_server
