#!/usr/bin/env bash
# Checks the release packages that make dist wrote into DIST:
# - SHA256SUMS lists the three packages, and they match it;
# - each zip holds exactly its files;
# - the program in its zip carries the project's version;
# - lintian finds nothing in the Debian package, pedantic and informational
#   findings included, but what its overrides, each with a reason, allow;
# - in a brand-new Debian root the package installs, its program finds every
#   library, its desktop entry is valid, man shows its two manual pages,
#   and it walks the typical road;
# - the program from its zip, unpacked in a fresh folder with the simulator
#   kit, walks the typical road under Wine;
# - two builds of HEAD in brand-new Debian roots, made differently, give the
#   same packages (tests/dist/rebuild_test.sh).
# Needs root, for the Debian root.
#   tests/dist/dist_test.sh DIST
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Tarvelle VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { echo "dist-test: no project version in CMakeLists.txt" >&2; exit 1; }
program=tarvelle-$version-win32.zip
kit=tarvelle-$version-win32-simulator.zip
package=tarvelle_$version-1_amd64.deb

. "$repo/scripts/debian-root.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-dist-test.XXXXXX")
# Wine's server outlives the programs it served; it ends before its prefix goes.
trap 'WINEPREFIX=$scratch/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
      debian_root_unmount; rm -rf --one-file-system "$scratch"' EXIT

# same WHAT EXPECTED FOUND: fails, showing the difference, unless the two
# lists are the same.
same() {
  if [ "$2" != "$3" ]; then
    echo "dist-test: $1 differ (expected, then found):" >&2
    diff <(echo "$2") <(echo "$3") >&2 || true
    return 1
  fi
}

echo "dist-test: checksums"
same "the files in SHA256SUMS" "$(printf '%s\n' "$program" "$kit" "$package" | sort)" \
  "$(awk '{print $2}' "$dist/SHA256SUMS" | sort)"
(cd "$dist" && sha256sum --quiet --strict --check SHA256SUMS)

echo "dist-test: the zips' files"
same "the files of $program" "$(printf '%s\n' README.txt tarvelle.exe | sort)" \
  "$(unzip -Z1 "$dist/$program" | sort)"
same "the files of $kit" "$(cd "$repo" && printf '%s\n' README.txt TESTENGINE.DLL testengine-sim.exe examples/ examples/*.psr | sort)" \
  "$(unzip -Z1 "$dist/$kit" | sort)"

echo "dist-test: the version resource"
folder=$scratch/windows
unzip -q "$dist/$kit" -d "$folder"
unzip -q -j "$dist/$program" tarvelle.exe -d "$folder"
python3 "$repo/ui/win32/check_resources.py" "$folder/tarvelle.exe" "$version"

echo "dist-test: lintian"
# Every override the package carries comes with its reason: a comment over it.
dpkg-deb --fsys-tarfile "$dist/$package" | tar -xO ./usr/share/lintian/overrides/tarvelle |
  awk '/^#/ {reason = 1; next} /^[[:space:]]*$/ {reason = 0; next}
       !reason {print "dist-test: the lintian override \"" $0 "\" gives no reason"; bad = 1}
       END {exit bad}' >&2
# Shown with their reasons, the overridden findings (O:) pass; any other
# finding, of any level, fails.
findings=$(lintian --pedantic --display-info --display-experimental --show-overrides --fail-on none "$dist/$package")
echo "$findings"
if grep -q '^[EWIPX]: ' <<<"$findings"; then
  echo "dist-test: lintian reports what no override allows (E:, W:, I:, P: or X: above)" >&2
  exit 1
fi

echo "dist-test: the Debian package in a brand-new Debian root"
root=$scratch/root
debian_root_create "$root" ca-certificates
mkdir "$root/dist-test"
cp "$dist/$package" "$root/dist-test/"
cp -r "$repo/examples" "$repo/tests/e2e" "$repo/tests/dist/in_root.sh" "$root/dist-test/"
debian_root_mount "$root"
debian_root_run chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  /dist-test/in_root.sh "/dist-test/$package"
debian_root_unmount

echo "dist-test: the typical road under Wine, in a folder of the two zips"
wine_road() {
  WINEPREFIX=$scratch/wine "$repo/scripts/with-i386.sh" \
    python3 "$repo/tests/e2e/roads.py" --wine "$repo/scripts/wine-run.sh" \
    --tarvelle "$folder/tarvelle.exe" --sim "$folder/testengine-sim.exe" --examples "$folder/examples" \
    --artifacts "$scratch/artifacts" typical
}
# The prefix is made first: the road's time limit for each step leaves no
# room for making it on a loaded machine.
WINEPREFIX=$scratch/wine "$repo/scripts/with-i386.sh" "$repo/scripts/wine-run.sh" "$folder/testengine-sim.exe" \
  --help >/dev/null
# A second try, as for every road on a real display: a loaded machine can
# lose an X input, and Wine under emulation more often.
wine_road || wine_road

echo "dist-test: the same packages from two builds in brand-new Debian roots"
"$repo/tests/dist/rebuild_test.sh"

echo "dist-test: all passed"
