# The environment in which the scripts build and run Patchwell's programs.
# Sourced from the top folder of the repository:
#   source scripts/lib/environment.sh
#
# Qt keeps sockets and locks in the user's runtime folder, XDG_RUNTIME_DIR,
# which a login session provides; without one (a container, a CI job, ssh
# without a login manager) every Qt program prints "XDG_RUNTIME_DIR not set".
# The scripts then use a private folder of their own, build/runtime (mode 0700,
# as Qt requires).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$PWD/build/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
