#!/usr/bin/env bash
# The package on a real machine: an administrator installs it and sets the
# vendor's defaults in /etc, two users run it from the menu's launcher, each in
# a fresh home, and a vendor key that the administrator changes in /etc reaches
# both users at their next start, although each user's own Patchwell.ini holds
# the copy of the defaults made at their first start.
#   two-users.sh BUILD     (as root, on an X display; BUILD is the build folder)
#
# 1. The .deb is made from BUILD (cpack) and installed with apt-get;
#    /etc/patchwell/PatchwellDefaults.ini must be one of its configuration files.
# 2. The vendor publishes version 3.30, signed with the vendor's new key, with the
#    installed patchwell-publish; the FTP test server serves it. The administrator
#    points the defaults at the server, with the vendor's OLD key.
# 3. Users A and B start Patchwell (the first start copies the defaults to their
#    Patchwell.ini) and run the update check: both refuse the update, signed
#    with another key, and keep nothing.
# 4. The administrator puts the new key into /etc. At their next start, both
#    users' checks verify the update and keep it.
# Afterwards the package is purged and the users removed. Exits 77 (skipped)
# when not run as root, or when Patchwell is already installed on the machine
# (this test would replace and purge it).
set -euo pipefail
cd "$(dirname "$0")/../.."
PATH=$PATH:/usr/sbin:/sbin # useradd, userdel, runuser
started=$SECONDS
step() { echo "two-users: $((SECONDS - started)) s: $*"; }
source scripts/lib/x11-driving.sh

skip() {
  echo "two-users: skipped: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "it installs the package and adds two users, which needs root"
installed_already() { dpkg-query -W -f='${Status}' patchwell 2>/dev/null | grep -q 'install ok installed'; }
installed_already && skip "patchwell is installed on this machine, and this test would replace and purge it"

build=$(readlink -f "$1")
defaults=/etc/patchwell/PatchwellDefaults.ini
work=$(mktemp -d "${TMPDIR:-/tmp}/patchwell-two-users.XXXXXX")
chmod 0755 "$work" # the users' homes are in it
users=()
installed=""
server=""
wm=""
program=""
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=120)

cleanup() {
  local pid user
  # A Patchwell left running: runuser's child first, then runuser.
  if [ -n "$program" ]; then
    for pid in $(pgrep -P "$program" || true); do
      kill "$pid" 2>/dev/null || true
    done
  fi
  for pid in "$program" "$server" "$wm"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  [ -z "$program" ] || wait "$program" 2>/dev/null || true
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge patchwell >/dev/null 2>&1 || echo "two-users: the package could not be purged" >&2
  fi
  for user in "${users[@]}"; do
    userdel "$user" 2>/dev/null || echo "two-users: the user $user could not be removed" >&2
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "two-users: $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] || continue
    echo "two-users: $(basename "$log"):" >&2
    sed 's/^/  /' "$log" >&2
  done
  exit 1
}

# One run at a time on this machine: runs from other clones wait here.
exec 9>/run/lock/patchwell-two-users.lock
flock -w 120 9 || fail "another run of this test held its lock for two minutes"
installed_already && skip "patchwell is installed on this machine, and this test would replace and purge it"

# 1. The package, installed as an administrator installs it.
(cd "$build" && cpack --config CPackConfig.cmake -B "$work/deb" >"$work/cpack.log" 2>&1) || fail "cpack failed"
deb=$(ls "$work"/deb/patchwell_*.deb)
installed=yes
DEBIAN_FRONTEND=noninteractive "${apt[@]}" --no-install-recommends install "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get could not install $deb"
dpkg-query -W -f='${Conffiles}\n' patchwell | grep -q "^ $defaults " || fail "$defaults is not a configuration file"

step "installed"
# 2. The vendor's keys, the update published with the new one, and the server.
mkdir -p "$work/vendor"
minisign -G -W -p "$work/vendor/old.pub" -s "$work/vendor/old.key" >/dev/null
minisign -G -W -p "$work/vendor/new.pub" -s "$work/vendor/new.key" >/dev/null
printf '#!/bin/sh\necho the Quorvane 3.30 updater\n' >"$work/vendor/QuorvaneUpdate.run"
/usr/bin/patchwell-publish --key "$work/vendor/new.key" --version 3.30 --file "$work/vendor/QuorvaneUpdate.run" \
  --name Updates/QuorvaneUpdate.run --to "$work/server" >"$work/publish.log" 2>&1 || fail "patchwell-publish failed"
password=two-users-$RANDOM$RANDOM
/usr/bin/python3 tests/fixtures/ftp_server.py --root "$work/server" --user quorvane --password "$password" \
  --ignore-stdin >"$work/ftp-server.log" 2>&1 &
server=$!
server_started() { head -n 1 "$work/ftp-server.log" 2>/dev/null | grep -qE '^[0-9]+$'; }
within 10 "the FTP server's start" server_started
port=$(head -n 1 "$work/ftp-server.log")

set_default() { /usr/bin/patchwell-ini set "$defaults" Patchwell "$1" "$2"; }
set_default HOST "127.0.0.1:$port"
set_default USER quorvane
set_default PASS "$(/usr/bin/patchwell-ini scramble "$password")"
set_default ShowWizard 0
set_default UpdatePublicKey "$(sed -n 2p "$work/vendor/old.pub")"

# Two users, each in a fresh home with a Quorvane installation of their own.
for name in a b; do
  user=pw-test-$name-$$
  home=$work/home-$name
  useradd --create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
  users+=("$user")
  runuser -u "$user" -- env HOME="$home" sh -c '
    set -e
    mkdir -p "$HOME/Quorvane/Data/Updates" "$HOME/.local/share/patchwell/windows" "$HOME/runtime"
    chmod 0700 "$HOME/runtime"
    printf "[Registration]\r\nParentDataPath=%s\r\nVersionNumber=3.25\r\n" "$HOME/Quorvane/Data" >"$HOME/Quorvane/Client.ini"
    printf "[Quorvane]\r\nProgramPath=%s\r\n" "$HOME/Quorvane" >"$HOME/.local/share/patchwell/windows/win.ini"
  '
done

step "published, users made"
start_window_manager wm

page_laid_out() { grep -qx "Patchwell: page $1 laid out" "$log"; }
program_runs() { kill -0 "$program" 2>/dev/null; }
program_ended() { ! program_runs; }

# wait_for_page N: waits until page N is laid out. With the assistant off, the
# update check tells of a finished download in a box ("Patchwell"), which OK
# closes.
wait_for_page() {
  local deadline=$((SECONDS + 30)) box
  until page_laid_out "$1"; do
    program_runs || fail "Patchwell of $user ended before page $1 was laid out"
    box=$(window_titled "Patchwell" || true)
    [ -z "$box" ] || press "$box" Return
    [ $SECONDS -lt $deadline ] || fail "page $1 of $user's Patchwell was not laid out within 30 seconds"
    sleep 0.1
  done
}

# check_for_updates NAME FIRST: user NAME starts Patchwell from the launcher, in
# a clean environment of their own, and goes through to the update check and
# Finish; FIRST says that this is their first start.
check_for_updates() {
  local name=$1 first=$2 wizard
  user=pw-test-$name-$$
  local home=$work/home-$name
  log=$work/patchwell-$name.log
  : >"$log"
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" \
    PATCHWELL_REPORT_PAGES=1 PATCHWELL_ASSISTANT_PACE=0 /usr/bin/patchwell 2>"$log" &
  program=$!
  if [ "$first" = first ]; then
    press "$(wait_for_window "Patchwell")" Return # the first start's settings notice
  fi
  wait_for_page 1
  wizard=$(wait_for_window "Quorvane Patchwell")
  for page in 2 3 4; do
    click "$wizard" 412 260 # Next
    wait_for_page "$page"
  done
  click "$wizard" 412 260 # Finish
  within 30 "the end of $user's Patchwell" program_ended
  wait "$program" || fail "$user's Patchwell ended with status $?"
  program=""
}

update_kept() {
  local data=$work/home-$1/Quorvane/Data
  [ -f "$data/Updates/QuorvaneUpdate.run" ] && [ -f "$data/Updates/QuorvaneUpdate.run.minisig" ] &&
    [ "$(/usr/bin/patchwell-ini get "$data/Version.ini" Version Version)" = 3.30 ]
}

# 3. The first start of each: the update is signed with a key other than the one in /etc.
for name in a b; do
  check_for_updates "$name" first
  update_kept "$name" && fail "user $name kept an update that the key in $defaults does not vouch for"
  [ -e "$work/home-$name/Quorvane/Data/Updates/QuorvaneUpdate.run" ] && fail "user $name's refused download was left"
  program_folder=$work/home-$name/.local/share/patchwell/program
  [ "$(readlink "$program_folder/PatchwellDefaults.ini")" = "$defaults" ] ||
    fail "user $name's program folder does not link to $defaults"
  [ "$(/usr/bin/patchwell-ini get "$program_folder/Patchwell.ini" Patchwell UpdatePublicKey)" = "$(sed -n 2p "$work/vendor/old.pub")" ] ||
    fail "user $name's first start did not copy the defaults to their Patchwell.ini"
done

step "first starts done"
# 4. The administrator puts in the vendor's new key; both users' next start uses it.
set_default UpdatePublicKey "$(sed -n 2p "$work/vendor/new.pub")"
for name in a b; do
  check_for_updates "$name" again
  update_kept "$name" || fail "user $name's next start did not verify and keep the update signed with the new key"
  grep -q "^UpdatePublicKey=$(sed -n 2p "$work/vendor/old.pub")" "$work/home-$name/.local/share/patchwell/program/Patchwell.ini" ||
    fail "user $name's Patchwell.ini no longer holds the old key that the test relies on"
done

step "both users' next start used the key that the administrator changed in $defaults"
