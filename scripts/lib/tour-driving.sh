# What the tour's program sections share: pictures that wait for the screen to
# settle, the program started with its pages reported, and waits for its pages
# and its end. Every wait has a deadline and names what did not come (see
# x11-driving.sh); none sleeps for a fixed time. Sourced after x11-driving.sh:
#   source scripts/lib/x11-driving.sh
#   source scripts/lib/tour-driving.sh
# The caller sets $out (the pictures' folder) and $log (the program's messages).

program=""

fail() {
  echo "tour: $*" >&2
  if [ -n "${program:-}" ]; then
    local status=0
    if kill -0 "$program" 2>/dev/null; then
      echo "tour: Patchwell (process $program) is still running" >&2
    else
      wait "$program" 2>/dev/null || status=$?
      echo "tour: Patchwell (process $program) has ended with status $status" >&2
    fi
  fi
  if [ -n "${log:-}" ] && [ -s "$log" ]; then
    echo "tour: Patchwell's messages:" >&2
    sed 's/^/  /' "$log" >&2
  fi
  [ -z "${out:-}" ] || import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}

# shot NAME: the whole screen now, as it is (the assistant may be moving).
shot() {
  import -window root "$out/$1.png"
  echo "tour: $out/$1.png"
}

# settled WINDOW: the window (or the whole screen, "root") has stopped changing:
# two pictures of it a moment apart are the same, so that what was set a moment
# ago has been drawn.
settled() {
  import -window "$1" "$work/settle-now.png" 2>/dev/null || return 1
  if [ -f "$work/settle-before.png" ] && cmp -s "$work/settle-before.png" "$work/settle-now.png"; then
    return 0
  fi
  mv "$work/settle-now.png" "$work/settle-before.png"
  return 1
}

# settled_shot NAME [WINDOW]: the whole screen once it, or WINDOW (a box beside
# the assistant, who never stands quite still), has stopped changing.
settled_shot() {
  rm -f "$work/settle-before.png"
  within 15 "a still picture for $1" settled "${2:-root}"
  shot "$1"
}

# start PACE [ENVIRONMENT...]: runs the program of the installation $install in
# the background, its pages reported in $log, the assistant at PACE.
start() {
  local pace=$1
  shift
  : >"$log"
  env "$@" WINDIR="$install/Windows" PATCHWELL_REPORT_PAGES=1 PATCHWELL_ASSISTANT_PACE="$pace" \
    "$install/Patchwell/patchwell" >/dev/null 2>"$log" &
  program=$!
}

program_runs() { [ -n "$program" ] && kill -0 "$program" 2>/dev/null; }
program_ended() { ! program_runs; }

# stop: ends the program, if it runs, and waits for it.
stop() {
  if program_runs; then
    kill "$program" 2>/dev/null || true
  fi
  [ -z "$program" ] || wait "$program" 2>/dev/null || true
  program=""
}

page_laid_out() { grep -qx "Patchwell: page $1 laid out" "$log"; }

# wait_for_page N: until the program says that page N is laid out.
wait_for_page() {
  local deadline=$((SECONDS + 90))
  until page_laid_out "$1"; do
    program_runs || fail "Patchwell ended before page $1 was laid out"
    [ $SECONDS -lt $deadline ] || fail "page $1 was not laid out within 90 seconds"
    sleep 0.1
  done
}

# The wizard's window, once it is on the screen; the id goes into the variable
# named by $1 (a failure inside $(...) would not stop the tour).
wizard_shown() { program_runs || fail "Patchwell ended"; has_window ".* Patchwell"; }
wizard() {
  within 30 "the wizard's window" wizard_shown
  printf -v "$1" '%s' "$(window_titled ".* Patchwell")"
}

# The assistant speaks: his character and his balloon, two windows titled
# "Assistant", are on the screen.
assistant_speaks() { [ "$(xdotool search --onlyvisible --name '^Assistant$' 2>/dev/null | wc -l)" -ge 2 ]; }

# last_words_shot NAME: while the assistant speaks (he does when this starts),
# pictures of the whole screen, the last of which, with the most of his words
# in the balloon, is kept once his balloon has gone.
last_words_shot() {
  local deadline=$((SECONDS + 120)) taken=""
  while assistant_speaks; do
    import -window root "$work/speaking.png" && cp "$work/speaking.png" "$work/last-words.png" && taken=yes
    [ $SECONDS -lt $deadline ] || fail "the assistant still spoke after 120 seconds"
  done
  [ -n "$taken" ] || fail "the assistant had stopped speaking before $1 could be taken"
  mv "$work/last-words.png" "$out/$1.png"
  echo "tour: $out/$1.png"
}

# wait_for_another_window TITLE WINDOW [SECONDS]: waits for a window titled
# TITLE other than WINDOW (a box that was closed, or nothing) and prints its id.
other_window() { local id; id=$(window_titled "$1"); [ -n "$id" ] && [ "$id" != "$2" ]; }
wait_for_another_window() {
  within "${3:-30}" "another window titled \"$1\"" other_window "$1" "$2"
  window_titled "$1"
}
