#!/usr/bin/env bash
# Builds the release packages of this repository's HEAD twice, each time with
# `make dist` in a clean clone inside a brand-new Debian root, and fails
# unless the two SHA256SUMS are the same. The two builds differ in what a
# build must not depend on: the clone's path, the time of day, the time zone,
# the umask, the locale, and the build user's name and home. For each package
# that differs, diffoscope's report is printed. When SIGN_PKCS12 names a
# code-signing key (its password in SIGN_PASSWORD), both builds sign with it,
# as make dist does. The first build's packages are left in KEEP, when given.
# Needs root.
#   [SIGN_PKCS12=FILE [SIGN_PASSWORD=TEXT]] tests/dist/rebuild_test.sh [KEEP]
set -euo pipefail
keep=${1:-}
repo=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
. "$repo/scripts/debian-root.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-rebuild.XXXXXX")
trap 'debian_root_unmount; rm -rf --one-file-system "$scratch"' EXIT

# A brand-new root with what `make dist` needs and what the builds vary by:
# faketime, locales and useradd. The second build's root is a copy of it,
# taken before either build, so the two roots are alike and the packages are
# fetched and installed once.
prepare_roots() {
  local root=$scratch/root-1 start=$SECONDS
  debian_root_create "$root" ca-certificates,git,make,passwd,locales,faketime
  debian_root_mount "$root"
  mkdir -p "$root/tmp/deps/scripts"
  cp "$repo/scripts/install-deps.sh" "$root/tmp/deps/scripts/"
  debian_root_run chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /tmp/deps/scripts/install-deps.sh dist
  rm -rf "$root/tmp/deps"
  debian_root_unmount
  cp -a "$root" "$scratch/root-2"
  echo "dist-test: the two roots took $((SECONDS - start)) s"
}

# build NUMBER CLONE USER HOME TZ LOCALE UMASK CLOCK: the packages of HEAD,
# built in root NUMBER by USER (whose home is HOME) in CLONE, into
# $scratch/build-NUMBER. CLOCK is how far faketime moves the build's clock
# ("+0" leaves it).
build() {
  local number=$1 clone=$2 user=$3 home=$4 tz=$5 locale=$6 umask=$7 clock=$8
  local root=$scratch/root-$number start=$SECONDS
  echo "dist-test: build $number: $clone, user $user in $home, TZ=$tz, $locale, umask $umask, clock $clock"
  debian_root_mount "$root"
  if [ "${locale%%.*}" != C ]; then
    echo "$locale ${locale#*.}" >>"$root/etc/locale.gen"
    chroot "$root" locale-gen >/dev/null
  fi
  mkdir -p "$root$(dirname "$home")"
  chroot "$root" useradd --create-home --home-dir "$home" "$user"
  git clone -q --no-local "$repo" "$root$clone"
  git -C "$root$clone" checkout -q "$commit"
  local signing=()
  if [ -n "${SIGN_PKCS12:-}" ]; then
    cp "$SIGN_PKCS12" "$root$home/signer.p12"
    signing=(SIGN_PKCS12="$home/signer.p12" SIGN_PASSWORD="${SIGN_PASSWORD:-}")
  fi
  chroot "$root" chown -R "$user:" "$clone" "$home"
  debian_root_run chroot --userspec="$user:$user" "$root" env -i HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/bin:/bin TZ="$tz" LANG="$locale" LC_ALL="$locale" LANGUAGE="${locale%%.*}" "${signing[@]}" \
    bash -c 'umask "$1" && cd "$2" && faketime -f "$3" make --no-print-directory dist JOBS="$4" >dist.log 2>&1 ||
             { tail -n 40 dist.log >&2; exit 1; }' \
    build "$umask" "$clone" "$clock" "${JOBS:-$(nproc)}"
  mkdir "$scratch/build-$number"
  cp "$root$clone"/dist/* "$scratch/build-$number/"
  grep '^dist: .*signed' "$root$clone/dist.log" | sed "s/^dist:/dist-test: build $number:/"
  debian_root_unmount
  rm -rf --one-file-system "$root"
  echo "dist-test: build $number took $((SECONDS - start)) s; its SHA256SUMS:"
  cat "$scratch/build-$number/SHA256SUMS"
}

prepare_roots
build 1 /build/tarvelle builder /home/builder GMT+12 C.UTF-8 0022 +0
build 2 /srv/rebuild/second-clone/tarvelle-src rebuilder-2 /var/tmp/elsewhere/home GMT-14 fr_CH.UTF-8 0002 +15h
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$scratch"/build-1/* "$keep/"
fi

if cmp -s "$scratch/build-1/SHA256SUMS" "$scratch/build-2/SHA256SUMS"; then
  echo "dist-test: the two builds gave the same packages"
  exit 0
fi
echo "dist-test: the two builds differ:" >&2
diff "$scratch/build-1/SHA256SUMS" "$scratch/build-2/SHA256SUMS" >&2 || true
join -j 2 <(sort -k 2 "$scratch/build-1/SHA256SUMS") <(sort -k 2 "$scratch/build-2/SHA256SUMS") |
  awk '$2 != $3 {print $1}' | while read -r file; do
    echo "dist-test: diffoscope build-1/$file build-2/$file" >&2
    diffoscope --text - --max-text-report-size 262144 "$scratch/build-1/$file" "$scratch/build-2/$file" >&2 || true
  done
exit 1
