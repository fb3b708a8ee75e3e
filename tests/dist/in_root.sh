#!/usr/bin/env bash
# Inside a brand-new Debian root: installs PACKAGE with apt, checks that the
# installed program finds every library, the device library its own, and
# that the fonts it brings draw the merge texts' U+FF01, then that its
# desktop entry is valid, that man shows its manual pages and that
# it walks the typical road. Only after the library check are the other
# tools installed, so that the package's dependencies alone serve it.
#   in_root.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")"
export PYTHONPATH=$PWD/support/python
export DEBIAN_FRONTEND=noninteractive
apt_install() {
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
apt-get update -qq
echo "dist-test: apt-get install $1"
apt_install "$1"

libraries=$(ldd /usr/bin/tarvelle)
if grep -q "not found" <<<"$libraries"; then
  echo "dist-test: the installed tarvelle misses libraries:" >&2
  grep "not found" <<<"$libraries" >&2
  exit 1
fi
device_library=$(readlink -f "$(awk '/libtestengine.so/ {print $3}' <<<"$libraries")")
owner=$(dpkg -S "$device_library")
echo "dist-test: every library of /usr/bin/tarvelle resolves; the device library is $owner"
[ "${owner%%:*}" = tarvelle ]

# fontconfig's tools bring only the font fontconfig needs (DejaVu), which
# lacks U+FF01: a font that has it comes from the package.
apt_install fontconfig
marked=$(fc-list ':charset=ff01' family)
if [ -z "$marked" ]; then
  echo "dist-test: no installed font has U+FF01, which ends the merge texts" >&2
  exit 1
fi
echo "dist-test: fonts with U+FF01: $(tr '\n' ';' <<<"$marked")"

apt_install desktop-file-utils man-db python3 xvfb openbox xdotool x11-utils xclip imagemagick
desktop-file-validate /usr/share/applications/tarvelle.desktop
echo "dist-test: the desktop entry is valid"

# man shows each page whole, without a warning from its formatter.
for page in tarvelle testengine-sim tarvelle-psr; do
  shown=$(MANWIDTH=80 man --warnings -P cat "$page" 2>warnings)
  if [ -s warnings ] || ! grep -q "^SEE ALSO" <<<"$shown"; then
    echo "dist-test: man $page shows:" >&2
    cat warnings >&2
    echo "$shown" >&2
    exit 1
  fi
  echo "dist-test: man $page shows $(wc -l <<<"$shown") lines: $(grep -m1 -A1 '^NAME' <<<"$shown" | tail -1 | sed 's/^ *//')"
done

# The road merges the examples the package installs.
examples=/usr/share/doc/tarvelle/examples
testengine-sim check "$examples/headset.psr"
echo "dist-test: $examples holds $(cd "$examples" && echo *)"
road() {
  python3 e2e/roads.py --tarvelle /usr/bin/tarvelle --sim /usr/bin/testengine-sim --examples "$examples" \
    --artifacts artifacts typical
}
# A second try, as for every road on a real display: a loaded machine can
# lose an X input.
road || road
