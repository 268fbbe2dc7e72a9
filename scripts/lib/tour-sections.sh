#!/usr/bin/env bash
# Runs the named sections of the screenshot tour on the current display.
#   scripts/lib/tour-sections.sh OUT_FOLDER SECTION...
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/x11-driving.sh
out=$1
shift

# Runs a command with the openbox window manager, for windows with their frames;
# the manager is started, and found answering, first.
with_window_manager() {
  local wm status=0
  start_window_manager wm
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  return "$status"
}

for section in "$@"; do
  case $section in
    # The assistant alone, at the natural pace whatever PATCHWELL_ASSISTANT_PACE says.
    assistant) build/bin/patchwell-tour --out "$out" assistant ;;
    # The main window's transfer frame during and after a download.
    transfer) build/bin/patchwell-tour --out "$out" transfer ;;
    # The configuration dialog, under a window manager so that its frame shows.
    config) with_window_manager build/bin/patchwell-tour --out "$out" config ;;
    # The real program on a sample installation, driven as a user would.
    wizard) with_window_manager scripts/lib/tour-wizard.sh "$out" ;;
    # The online pages against a local FTP server: connecting, downloading, the notice.
    online) with_window_manager scripts/lib/tour-online.sh "$out" ;;
    *) echo "scripts/tour: no section '$section'" >&2; exit 2 ;;
  esac
done
