#!/usr/bin/env bash
# Runs COMMAND in a clean clone of this repository's HEAD inside a brand-new
# Debian root, as on a machine that has never seen the project: nothing but
# apt, git, make and sudo is installed there first. The root is built with
# mmdebstrap from this machine's own apt sources, and removed afterwards.
# Needs root (mmdebstrap, chroot, mount).
#   scripts/fresh-machine.sh [--keep] COMMAND     e.g. scripts/fresh-machine.sh 'make test'
# --keep leaves the root in place and prints where it is.
set -euo pipefail
keep=0
if [ "${1:-}" = "--keep" ]; then keep=1; shift; fi
if [ $# -ne 1 ]; then
  echo "usage: scripts/fresh-machine.sh [--keep] COMMAND" >&2
  exit 2
fi
command=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine.sh: needs root, to build a Debian root and chroot into it (try: sudo $0 '$command')" >&2
  exit 2
fi
. "$repo/scripts/debian-root.sh"

commit=$(git -C "$repo" rev-parse HEAD)
root=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-root.XXXXXX")
cleanup() {
  debian_root_unmount
  if [ "$keep" = 1 ]; then
    echo "fresh-machine.sh: kept the root in $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

stage_start=$SECONDS
if ! debian_root_create "$root" ca-certificates,git,make,sudo; then
  echo "fresh-machine.sh: could not build the Debian root (mmdebstrap failed; see above)." \
       "Nothing was run: the host is not a stand-in for a fresh machine." >&2
  exit 1
fi
echo "fresh-machine.sh: stage root: $((SECONDS - stage_start)) s"

debian_root_mount "$root"
git clone -q --no-local "$repo" "$root/work/tarvelle"
git -C "$root/work/tarvelle" checkout -q "$commit"
echo "fresh-machine.sh: running '$command' on commit ${commit:0:12}"
stage_start=$SECONDS
status=0
debian_root_run chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM=dumb CI=true bash -c "cd /work/tarvelle && $command" || status=$?
echo "fresh-machine.sh: '$command' exited $status after $((SECONDS - stage_start)) s"
exit "$status"
