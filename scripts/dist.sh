#!/usr/bin/env bash
# Packs the built trees with CPack and gathers the packages, with their
# SHA256SUMS, into a fresh DIST folder; prints what it wrote.
#   scripts/dist.sh DIST BUILD...
set -euo pipefail
shopt -s nullglob
dist=$1
shift
rm -rf "$dist"
mkdir -p "$dist"
for build in "$@"; do
  rm -rf "$build/packages"
  (cd "$build" && cpack >/dev/null)
  packages=("$build"/packages/*.zip "$build"/packages/*.deb)
  if [ "${#packages[@]}" -eq 0 ]; then
    echo "dist: cpack made no package in $build" >&2
    exit 1
  fi
  cp "${packages[@]}" "$dist"/
done
cd "$dist"
files=(*.zip *.deb)
sha256sum "${files[@]}" >SHA256SUMS
for file in "${files[@]}" SHA256SUMS; do
  echo "dist: wrote $dist/$file ($(stat -c %s "$file") bytes)"
done
