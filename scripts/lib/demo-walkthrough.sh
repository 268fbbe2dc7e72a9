#!/usr/bin/env bash
# The demo without a display: on the current (virtual) display, under the
# openbox window manager, opens the stand-in for the running Quorvane, starts
# Patchwell from the demo installation and walks through the wizard as a user
# would, saving screenshots. Every step waits for what it needs (a window, its
# focus, a page laid out, a file) up to a deadline, and fails with a message
# when it does not come.
#   scripts/lib/demo-walkthrough.sh DEMO_FOLDER OUT_FOLDER OUTCOME
# OUTCOME is one of scripts/demo's: update, nothing-newer, new-major,
# server-down, update-waiting.
set -euo pipefail
cd "$(dirname "$0")/../.."
demo=$1
out=$2
outcome=$3

log=$demo/patchwell.log
product_log=$demo/product-standin.log
wm=""
product=""
patchwell=""
shot_count=0
# Marks left before this walk are not this walk's.
walk_start=$demo/.walk-start
touch "$walk_start"

source scripts/lib/x11-driving.sh

fail() {
  echo "demo: $*" >&2
  if [ -s "$log" ]; then
    echo "demo: Patchwell's messages:" >&2
    sed 's/^/  /' "$log" >&2
  fi
  if [ -s "$product_log" ]; then
    echo "demo: the stand-in Quorvane's messages:" >&2
    sed 's/^/  /' "$product_log" >&2
  fi
  shot failure || true
  exit 1
}

cleanup() {
  local pid
  for pid in "$patchwell" "$product" "$wm"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  # The stand-in updater's message window, started through Patchwell.
  local marker
  marker=$(updater_marker)
  if [ -n "$marker" ] && [ -s "$marker" ]; then
    pid=$(head -n 1 "$marker")
    [[ "$pid" =~ ^[0-9]+$ ]] && kill "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The mark that the stand-in updater writes beside itself when it starts. A
# signed update (the demo signs its updates) starts from the private copy that
# Patchwell checked, in the runtime folder; an unsigned one where it lies.
updater_marker() {
  local beside=$demo/Quorvane/Data/Updates/QuorvaneUpdate.run.started
  if [ -s "$beside" ]; then
    echo "$beside"
  else
    find "${XDG_RUNTIME_DIR:-/nonexistent}/patchwell-copies" -path '*/copy-*/QuorvaneUpdate.run.started' \
      -newer "$walk_start" 2>/dev/null | head -n 1
  fi
}
updater_started() { [ -n "$(updater_marker)" ]; }

# click_wizard X Y: in the wizard's window, once the assistant has left the
# screen (it may stand over the buttons).
click_wizard() {
  local wizard
  wizard=$(wait_for_window "Quorvane Patchwell")
  within 30 "the assistant's leaving" no_window "Assistant"
  click "$wizard" "$1" "$2"
}

# The wizard's buttons, by the centres of their boxes in the window.
click_next() { click_wizard 412 260; }
click_install() { click_wizard 212 260; }

page_laid_out() { grep -qx "Patchwell: page $1 laid out" "$log"; }
patchwell_runs() { kill -0 "$patchwell" 2>/dev/null; }
patchwell_ended() { ! patchwell_runs; }

wait_for_page() {
  local page=$1 seconds=${2:-60}
  local deadline=$((SECONDS + seconds))
  until page_laid_out "$page"; do
    patchwell_runs || fail "Patchwell ended before page $page was laid out"
    [ $SECONDS -lt $deadline ] || fail "page $page was not laid out within $seconds seconds"
    sleep 0.1
  done
}

# shot NAME: the whole screen, numbered in order; a picture of one colour fails.
shot() {
  shot_count=$((shot_count + 1))
  local file
  file=$out/$(printf '%02d' "$shot_count")-$1.png
  import -window root "$file"
  local spread
  spread=$(identify -format '%[fx:standard_deviation]' "$file")
  if awk -v s="$spread" 'BEGIN { exit !(s > 0) }'; then
    echo "  $file"
  else
    echo "demo: $file is blank" >&2
    return 1
  fi
}

# The assistant speaks: its character and its balloon, two windows titled
# "Assistant", are on the screen.
assistant_speaks() { [ "$(xdotool search --onlyvisible --name '^Assistant$' 2>/dev/null | wc -l)" -ge 2 ]; }
product_ended() { ! kill -0 "$product" 2>/dev/null; }

# The stand-in's window is on the screen; it must not have ended before.
product_shown() {
  [ -s "$1" ] && return 0
  kill -0 "$product" 2>/dev/null && return 1
  fail "the stand-in Quorvane ended before showing its window: $(cat "$product_log")"
}

start_product() {
  local mark=$demo/product-standin.window
  rm -f "$mark"
  build/bin/product-standin --mark "$mark" >/dev/null 2>"$product_log" &
  product=$!
  within 30 "the stand-in Quorvane's window" product_shown "$mark"
}

start_patchwell() {
  : >"$log"
  WINDIR=$demo/Windows PATCHWELL_REPORT_PAGES=1 PATCHWELL_ASSISTANT_PACE=${PATCHWELL_ASSISTANT_PACE:-0.4} \
    "$demo/Patchwell/patchwell" 2>"$log" &
  patchwell=$!
}

# The first run finds no user settings, copies the defaults and says so.
answer_settings_notice() {
  local box
  box=$(wait_for_window "Patchwell")
  shot settings-notice
  press "$box" Return
  within 10 "the settings notice's closing" no_window "Patchwell"
}

welcome_and_page2() {
  wait_for_window "Quorvane Patchwell" >/dev/null
  within 30 "the assistant's greeting" assistant_speaks
  shot page1-greeting
  wait_for_page 1
  shot page1
  click_next
  wait_for_page 2
  shot page2
}

connect() {
  click_next
  wait_for_page 3
  shot page3-connected
}

# A good part of the update file has arrived: Patchwell holds it open,
# under a hidden temporary name or none at all, in the update's folder.
download_under_way() {
  local fd
  for fd in /proc/"$patchwell"/fd/*; do
    case $(readlink "$fd" 2>/dev/null) in
      "$demo"/Quorvane/Data/Updates/*)
        [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -ge 700000 ] && return 0 ;;
    esac
  done
  return 1
}

# The download is under way, or already over.
download_seen() { download_under_way || page_laid_out 4; }

download() {
  click_next
  within 30 "the download's progress" download_seen
  page_laid_out 4 || shot page4-downloading
  wait_for_page 4
  shot page4-downloaded
}

# The hand-off that Finish or Install starts: the assistant says what happens,
# the stand-in Quorvane closes, the updater starts, Patchwell ends.
hand_off() {
  within 30 "the assistant's words on the hand-off" assistant_speaks
  shot handing-off
  within 60 "the stand-in Quorvane's end" product_ended
  within 60 "the updater's start" updater_started
  within 30 "Patchwell's end" patchwell_ended
  local updater
  updater=$(wait_for_window "Quorvane Updater")
  shot updater-started
  press "$updater" Return
  within 10 "the updater window's closing" no_window "Quorvane Updater"
  echo "The hand-off closed the stand-in Quorvane and started the updater ($(updater_marker))."
}

# Finish on a page that ends the wizard: Patchwell ends, Quorvane stays.
finish_and_end() {
  click_next
  within 30 "Patchwell's end" patchwell_ended
  has_window "The Brennick Payroll Series" || fail "the stand-in Quorvane was closed although nothing was installed"
  echo "Finish ended Patchwell; the stand-in Quorvane is still running."
}

walk_update() {
  welcome_and_page2
  connect
  download
  click_next # Finish: the program to run after the update is the update itself
  hand_off
}

walk_update_waiting() {
  welcome_and_page2
  click_install
  hand_off
}

walk_nothing_newer() {
  welcome_and_page2
  connect
  click_next
  wait_for_page 4
  shot page4-nothing-newer
  finish_and_end
}

walk_new_major() {
  welcome_and_page2
  connect
  click_next
  local notice
  notice=$(wait_for_window "Quorvane.* Version 4.00 Upgrade Notice")
  shot upgrade-notice
  press "$notice" Return
  wait_for_page 4
  shot page4-after-notice
  finish_and_end
}

walk_server_down() {
  welcome_and_page2
  click_next
  wait_for_page 3
  shot page3-connection-error
  finish_and_end
}

start_window_manager wm
start_product
start_patchwell
answer_settings_notice
case $outcome in
  update) walk_update ;;
  update-waiting) walk_update_waiting ;;
  nothing-newer) walk_nothing_newer ;;
  new-major) walk_new_major ;;
  server-down) walk_server_down ;;
  *) fail "no outcome '$outcome'" ;;
esac
