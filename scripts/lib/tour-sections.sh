#!/usr/bin/env bash
# Runs the named sections of the screenshot tour on the current display.
#   scripts/lib/tour-sections.sh OUT_FOLDER SECTION...
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1
shift
for section in "$@"; do
  case $section in
    # The assistant alone, at the natural pace whatever PATCHWELL_ASSISTANT_PACE says.
    assistant) build/bin/patchwell-tour --out "$out" assistant ;;
    # The main window's transfer frame during and after a download.
    transfer) build/bin/patchwell-tour --out "$out" transfer ;;
    # The configuration dialog, under a window manager so that its frame shows.
    config)
      openbox >/dev/null 2>&1 &
      wm=$!
      sleep 1
      build/bin/patchwell-tour --out "$out" config
      kill "$wm" 2>/dev/null || true ;;
    # The real program on a sample installation, driven as a user would.
    wizard)
      openbox >/dev/null 2>&1 &
      wm=$!
      sleep 1
      scripts/lib/tour-wizard.sh "$out"
      kill "$wm" 2>/dev/null || true ;;
    # The online pages against a local FTP server: connecting, downloading, the notice.
    online)
      openbox >/dev/null 2>&1 &
      wm=$!
      sleep 1
      scripts/lib/tour-online.sh "$out"
      kill "$wm" 2>/dev/null || true ;;
    *) echo "scripts/tour: no section '$section'" >&2; exit 2 ;;
  esac
done
