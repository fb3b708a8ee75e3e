#!/usr/bin/env bash
# Packs the built trees with CPack and gathers the packages, with their
# SHA256SUMS, into a fresh DIST folder; prints what it wrote. The same trees
# give the same bytes: every time in the packages is SOURCE_DATE_EPOCH, and
# their entries are in name order with fixed modes and owners. When
# SIGN_PKCS12 names a PKCS#12 file of a code-signing key and its certificate
# (its password in SIGN_PASSWORD), the Windows programs and library are
# signed as they are packed (scripts/sign.sh); without it they are not, and
# it says so.
#   [SIGN_PKCS12=FILE [SIGN_PASSWORD=TEXT]] SOURCE_DATE_EPOCH=SECONDS scripts/dist.sh DIST BUILD...
set -euo pipefail
shopt -s nullglob
if ! [[ "${SOURCE_DATE_EPOCH:-}" =~ ^[0-9]+$ ]]; then
  echo "dist: SOURCE_DATE_EPOCH must be set to the release's time in seconds" \
       "(make dist takes the last commit's)" >&2
  exit 2
fi
# The order of the file names, in SHA256SUMS too, is the same under every locale.
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)

# CPack stamps the entries with SOURCE_DATE_EPOCH but takes their order and
# modes from the staged files; dpkg-deb, given CPack's control files, packs
# them in name order, owned by root, with the modes the umask 022 gives, and
# every time SOURCE_DATE_EPOCH.
repack_deb() {
  local deb=$1 tree=$1.tree
  rm -rf "$tree"
  dpkg-deb --raw-extract "$deb" "$tree"
  chmod -R go-w,a+rX "$tree"
  find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$tree" "$deb" >/dev/null
  rm -rf "$tree"
}
if [ -n "${SIGN_PKCS12:-}" ]; then
  if ! [ -r "$SIGN_PKCS12" ]; then
    echo "dist: cannot read SIGN_PKCS12, $SIGN_PKCS12" >&2
    exit 2
  fi
  # CPack signs from inside the build tree.
  SIGN_PKCS12=$(realpath "$SIGN_PKCS12")
  export SIGN_PKCS12
  echo "dist: the Windows programs are signed with $SIGN_PKCS12"
else
  echo "dist: no SIGN_PKCS12: the Windows programs are not signed"
fi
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
  zips=("$build"/packages/*.zip)
  if [ "${#zips[@]}" -gt 0 ]; then
    python3 "$here/normalize_zip.py" "${zips[@]}"
  fi
  for deb in "$build"/packages/*.deb; do
    repack_deb "$deb"
  done
  cp "${packages[@]}" "$dist"/
done
cd "$dist"
files=(*.zip *.deb)
sha256sum "${files[@]}" >SHA256SUMS
for file in "${files[@]}" SHA256SUMS; do
  echo "dist: wrote $dist/$file ($(stat -c %s "$file") bytes)"
done
