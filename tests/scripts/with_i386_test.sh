#!/usr/bin/env bash
# scripts/with-i386.sh with other runs at once, where no binfmt_misc is mounted
# (as on a new machine): a run holds an emulator entry of its own for its
# whole length, and a run killed outright has its entry removed by the next.
# Needs root and a kernel that runs no 32-bit code itself; skipped otherwise.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
with_i386=$repo/scripts/with-i386.sh
probe=/lib/ld-linux.so.2
binfmt=/proc/sys/fs/binfmt_misc
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root"
[ -x "$probe" ] && [ -x /usr/bin/qemu-i386-static ] || skip "no 32-bit loader or qemu-i386"
if [ -z "${WITH_I386_TEST_NAMESPACE:-}" ]; then
  exec unshare --mount --propagation unchanged env WITH_I386_TEST_NAMESPACE=1 "$0" "$@"
fi
mount --make-rprivate /proc
while mountpoint -q "$binfmt"; do umount -l "$binfmt"; done

# The kernel's entries: through the test's own mount once there is one, else
# through one of a namespace of their own.
entries() {
  if mountpoint -q "$binfmt"; then ls "$binfmt"; return; fi
  unshare --mount --propagation unchanged sh -c \
    "mount --make-rprivate /proc && mount -t binfmt_misc binfmt_misc $binfmt && ls $binfmt"
}
ours_running() { entries | grep -c '^tarvelle-i386-' || true; }
[ "$(ours_running)" -eq 0 ] || skip "another run of with-i386.sh holds an entry"
if "$probe" --version >/dev/null 2>&1; then skip "this kernel runs 32-bit code itself"; fi

work=$(mktemp -d)
killed=""
finish() {
  # An entry the test's killed run left, should the check below fail.
  if [ -n "$killed" ] && [ -e "$binfmt/tarvelle-i386-$killed" ]; then echo -1 >"$binfmt/tarvelle-i386-$killed"; fi
  rm -rf "$work"
}
trap finish EXIT
await() {
  local tries=600
  until eval "$1"; do
    if ((--tries == 0)); then echo "FAIL: waited 60 s for: $1" >&2; exit 1; fi
    sleep 0.1
  done
}
failed=0

echo "a run that starts while another's entry serves keeps 32-bit programs after that run ends"
"$with_i386" bash -c "touch $work/first-up; until [ -e $work/first-go ]; do sleep 0.1; done" >/dev/null &
first=$!
await "[ -e $work/first-up ]"
"$with_i386" bash -c "touch $work/second-up; until [ -e $work/first-done ]; do sleep 0.1; done;
                      $probe --version >/dev/null" >/dev/null &
second=$!
await "[ -e $work/second-up ]"
touch "$work/first-go"
wait "$first"
touch "$work/first-done"
if wait "$second"; then echo "  ok"; else echo "FAIL: the second run lost 32-bit programs when the first ended" >&2; failed=1; fi

echo "where binfmt_misc is mounted, a run killed outright has its entry removed by the next run"
# Mounted here, the kernel keeps the entries for as long as the mount lives.
mount -t binfmt_misc binfmt_misc "$binfmt"
"$with_i386" bash -c "touch $work/killed-up; sleep 600" >/dev/null &
killed=$!
await "[ -e $work/killed-up ]"
children=$(pgrep -P "$killed" || true)
kill -KILL "$killed"
[ -z "$children" ] || kill -KILL $children 2>/dev/null || true
wait "$killed" 2>/dev/null || true
entries | grep -x "tarvelle-i386-$killed" >/dev/null || { echo "FAIL: the killed run had no entry" >&2; exit 1; }
"$with_i386" true >/dev/null
if entries | grep -x "tarvelle-i386-$killed" >/dev/null; then
  echo "FAIL: tarvelle-i386-$killed outlived its run" >&2
  failed=1
else
  echo "  ok"
  killed=""
fi
[ "$(ours_running)" -eq 0 ] || { echo "FAIL: entries left: $(entries | grep tarvelle-i386-)" >&2; failed=1; }
exit "$failed"
