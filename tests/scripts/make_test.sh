#!/usr/bin/env bash
# make clean removes every tree that a target or a script builds, and the
# release packages' folder; make check runs the suites through
# scripts/ctest.sh, which gives them a fresh home. Read from make -n, which
# runs nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Not a part of the make that may run this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
failed=0
# Make's value of a variable.
value() {
  make -s --no-print-directory --eval "print-value: ; @echo \$($1)" print-value
}

trees=()
for variable in $(grep -o -- '-B \$([A-Z0-9_]*)' Makefile | sed 's/^-B \$(\(.*\))$/\1/' | sort -u); do
  trees+=("$(value "$variable")")
done
trees+=($(sed -n 's/^build=\(build-[a-z0-9-]*\)$/\1/p' scripts/*.sh))
trees+=($(sed -n 's/^\tscripts\/dist\.sh \([a-z]*\) .*/\1/p' Makefile))
[ "${#trees[@]}" -ge 7 ] || { echo "FAIL: found only the trees ${trees[*]}" >&2; exit 1; }
removed=" $(make -n clean | grep '^rm ') "
for tree in "${trees[@]}"; do
  if [[ $removed == *" $tree "* ]]; then
    echo "ok: make clean removes $tree"
  else
    echo "FAIL: make clean leaves $tree: $removed" >&2
    failed=1
  fi
done

commands=$(make -n check BUILD=tree-of-check)
if grep -q '^scripts/ctest.sh tree-of-check ' <<<"$commands" && ! grep -Eq '(^|[ ;&(])ctest ' <<<"$commands"; then
  echo "ok: make check runs through scripts/ctest.sh"
else
  echo "FAIL: make check runs:" >&2
  echo "$commands" >&2
  failed=1
fi
exit "$failed"
