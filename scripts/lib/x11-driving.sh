# Drives programs on the current X display as a user would, for the demo's
# walk-through, the installed-program test and the start-up benchmark. Every
# wait has a deadline and fails, naming what did not happen, instead of
# sleeping for a fixed time. Sourced:
#   source scripts/lib/x11-driving.sh
# A caller may define fail() after sourcing, to say more before it exits.

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# within SECONDS WHAT COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails, naming WHAT, when SECONDS have passed.
within() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what did not happen within $seconds seconds"
    sleep 0.1
  done
}

# The id of a visible window whose whole title matches TITLE (a regular
# expression), or nothing.
window_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_titled "$1")" ]; }
no_window() { [ -z "$(window_titled "$1")" ]; }

# Waits for a window titled TITLE and prints its id.
wait_for_window() {
  within 30 "a window titled \"$1\"" has_window "$1"
  window_titled "$1"
}

# Activates WINDOW; true once the window manager and the X server both give it the focus.
# A window that has both already is not activated again (xdotool's --sync then
# waits for a change that never comes).
focused() {
  has_focus "$1" && return 0
  timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || return 1
  has_focus "$1"
}
has_focus() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# press WINDOW KEY: gives WINDOW the focus, checks that it has it, then types
# KEY, which the X server delivers to the focused window. (Sent to the window by
# its id instead, a key whose press closes the window fails on its release and
# stays held down, repeating into the next window.)
press() {
  within 10 "the focus on window $1" focused "$1"
  xdotool key "$2"
}

# click WINDOW X Y: the left button at X,Y inside WINDOW, once it has the focus.
# The pointer first goes to the screen's corner: --sync waits until it has
# moved, which it never does when it is at X,Y already (a second click in place).
click() {
  within 10 "the focus on window $1" focused "$1"
  xdotool mousemove 0 0
  xdotool mousemove --window "$1" --sync "$2" "$3" click 1
}

window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts openbox and waits until it manages windows; its process id goes into
# the variable named by $1.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  printf -v "$1" '%s' "$!"
  within 30 "the window manager's start" window_manager_runs
}
