#!/usr/bin/env bash
# The demo without a display: on the current (virtual) display, under a window
# manager, opens the stand-in for the running Quorvane, starts Patchwell from
# the demo installation and walks through it as a user would, taking screenshots.
#   scripts/lib/demo-walkthrough.sh DEMO_FOLDER OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/../.."
demo=$1
out=$2

shot() { import -window root "$out/demo-$1.png"; echo "  $out/demo-$1.png"; }
press() {
  local id
  id=$(xdotool search --onlyvisible --name "Quorvane Patchwell" 2>/dev/null | head -n 1)
  xdotool windowactivate --sync "$id" key --clearmodifiers "$1"
}
wait_for() { # wait_for SECONDS COMMAND...: until the command succeeds
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 5))); do "$@" && return 0; sleep 0.2; done
  return 1
}

openbox >/dev/null 2>&1 &
wm=$!
build/bin/product-standin >/dev/null 2>&1 &
product=$!
WINDIR=$demo/Windows PATCHWELL_ASSISTANT_PACE=${PATCHWELL_ASSISTANT_PACE:-0.4} "$demo/Patchwell/patchwell" >/dev/null 2>&1 &
patchwell=$!
trap 'kill $wm $product $patchwell 2>/dev/null || true' EXIT

sleep 2
shot settings-notice # the first run copies the default settings and says so
xdotool key Return
wait_for 10 xdotool search --onlyvisible --name "Quorvane Patchwell" >/dev/null 2>&1
sleep 2
shot page1-greeting
sleep 12
press alt+n
sleep 3
shot page2-update-waiting
sleep 15
press alt+i
sleep 2
shot install-checking
updater=$demo/Quorvane/Data/Updates/QuorvaneUpdate.run
if wait_for 60 test -e "$updater.started"; then
  sleep 1
  shot after-install
  echo "The hand-off closed the stand-in Quorvane and started the updater ($updater)."
else
  shot install-stuck
  echo "The updater was not started within a minute; see the screenshots." >&2
  exit 1
fi
