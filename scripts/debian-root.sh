# Brand-new Debian roots built with mmdebstrap from this machine's own apt
# sources, for scripts that run something where nothing was installed by
# hand. Sourced; needs root.
#   debian_root_create DIR PACKAGES   apt and the comma-separated PACKAGES
#   debian_root_mount DIR             the host's /proc, /sys, /dev and resolver, without
#                                     the host's optional state (see below)
#   debian_root_unmount               undoes every debian_root_mount
debian_root_mounts=()

debian_root_create() {
  local root=$1 packages=$2 sources suite
  if ! command -v mmdebstrap >/dev/null; then
    echo "${0##*/}: installing mmdebstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
  fi
  # Debian's own file, or the one mmdebstrap wrote into a root like this one.
  for sources in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
    [ -f "$sources" ] && break
  done
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "${0##*/}: building a clean Debian $suite root in $root"
  mmdebstrap --quiet --variant=apt --include="$packages" "$suite" "$root" - <"$sources"
}

debian_root_mount() {
  local root=$1 fs
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for fs in proc sys dev; do
    mount --rbind "/$fs" "$root/$fs"
    mount --make-rslave "$root/$fs"
    debian_root_mounts+=("$root/$fs")
  done
  # What a new machine does not have, the root must not borrow. The mounts are
  # slaves: taking one away, or adding one, here leaves the host's as they are.
  # A new machine may have no binfmt_misc mounted (possibly stacked on an
  # automount point): hide every one.
  while mountpoint -q "$root/proc/sys/fs/binfmt_misc"; do
    umount -l "$root/proc/sys/fs/binfmt_misc"
  done
  # Shared memory of the root's own, empty, rather than the host's.
  if [ -d "$root/dev/shm" ]; then
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  fi
}

debian_root_unmount() {
  local i
  for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
    umount -R -l "${debian_root_mounts[$i]}" 2>/dev/null || true
  done
  debian_root_mounts=()
}

# Runs COMMAND to its end even when this script is told to stop: a TERM or INT
# is passed on to the command's whole process group, and only once every
# process of it has gone does the caller go on to its cleanup, which removes
# the root the command runs in. Returns the command's status.
#   debian_root_run COMMAND [ARG...]
debian_root_run() {
  local child status=0
  # A session of its own: its processes are one group, to stop together.
  setsid "$@" <&0 &
  child=$!
  trap 'kill -TERM -- "-$child" 2>/dev/null || true' TERM INT
  # A trapped signal ends wait early; the command's own status comes after.
  while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
  done
  while kill -0 -- "-$child" 2>/dev/null; do sleep 0.2; done
  trap - TERM INT
  return "$status"
}
