#!/usr/bin/env bash
# Runs COMMAND where 32-bit x86 programs can start. Where the kernel runs no
# 32-bit x86 code, they are lent qemu-i386 user emulation for the length of
# COMMAND: a binfmt_misc entry, registered here (as root) and removed when
# COMMAND ends, so the machine is left as it was found. Each run holds an entry
# of its own, however many others run at once. Where the kernel runs
# 32-bit code itself, nothing is registered: an entry would take its programs
# away from it.
#   scripts/with-i386.sh COMMAND [ARG...]
set -euo pipefail
binfmt=/proc/sys/fs/binfmt_misc
entry=tarvelle-i386-$$
# i386 ELF executables and shared objects; F opens the emulator now, so the
# entry also serves programs inside a chroot.
i386_elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
emulator=/usr/bin/qemu-i386-static
# The 32-bit dynamic loader, which wine32:i386 brings along.
probe=/lib/ld-linux.so.2

runs_i386() { "$probe" --version >/dev/null 2>&1; }
mounted() { [ -e "$binfmt/register" ]; }
# Another run's entry lends the emulator only until that run ends.
borrowed() { compgen -G "$binfmt/tarvelle-i386-*" >/dev/null; }

# A run killed outright (SIGKILL) never removes its entry, and no one else
# would: every i386 program would run under qemu from then on. An entry is
# named after its run's process; one whose process is gone is removed.
remove_orphaned_entries() {
  local found pid
  for found in "$binfmt"/tarvelle-i386-*; do
    [ -e "$found" ] || continue
    pid=${found##*-}
    if ! tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep 'with-i386\.sh' >/dev/null; then
      # Another run may have removed it first.
      echo -1 >"$found" 2>/dev/null || true
    fi
  done
}

registered=0
restore() {
  if [ "$registered" = 1 ]; then echo -1 >"$binfmt/$entry"; fi
}

lend_qemu() {
  if [ ! -x "$probe" ] || [ ! -x "$emulator" ]; then
    echo "with-i386.sh: $probe or $emulator is missing: run scripts/install-deps.sh test" >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "with-i386.sh: this kernel runs no 32-bit x86 code, and 32-bit Wine needs qemu-i386" \
         "registered with binfmt_misc for the run, which only root can do. Run it as root" \
         "(sudo make test), or register $emulator for i386 ELF programs yourself (flag F)." >&2
    exit 1
  fi
  printf ':%s:M::%s:%s:%s:F\n' "$entry" "$i386_elf" "$i386_mask" "$emulator" >"$binfmt/register"
  registered=1
  if ! runs_i386; then
    echo "with-i386.sh: 32-bit programs still do not start under $emulator" >&2
    exit 1
  fi
  echo "with-i386.sh: 32-bit programs run under qemu-i386 while '$*' runs (binfmt_misc entry $entry)"
}

# Where no binfmt_misc is mounted, other runs' entries are there but unseen,
# and 32-bit programs that start now may do so only on another run's entry.
# To tell, root mounts it in a mount namespace of this run's own, so that the
# machine's mounts stay as they were and no run can take the mount away from
# another; the entries themselves are the kernel's, seen from every
# namespace. Only /proc is made private there: in a chroot the root is no
# mount point, and its propagation cannot be changed.
see_entries() {
  if mounted || [ "$(id -u)" -ne 0 ]; then return; fi
  if [ -z "${WITH_I386_PRIVATE_MOUNTS:-}" ]; then
    exec unshare --mount --propagation unchanged env WITH_I386_PRIVATE_MOUNTS=1 "$0" "$@"
  fi
  mount --make-rprivate /proc
  mount -t binfmt_misc binfmt_misc "$binfmt"
}

trap restore EXIT
trap 'exit 130' INT TERM
see_entries "$@"
if mounted; then remove_orphaned_entries; fi
if ! runs_i386 || borrowed; then lend_qemu "$@"; fi
"$@"
