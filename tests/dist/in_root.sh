#!/usr/bin/env bash
# Inside a brand-new Debian root: installs PACKAGE with apt, checks that the
# installed program finds every library and that its desktop entry is valid,
# then walks the typical road with it. Only then are the road's own tools
# installed, so that the package's dependencies alone serve the library check.
#   in_root.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")"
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
grep -Eq "libtestengine.so => /usr/lib/([^ ]+/)?tarvelle/libtestengine.so" <<<"$libraries" || {
  echo "dist-test: the installed tarvelle does not bind the device library in its private folder:" >&2
  echo "$libraries" >&2
  exit 1
}
echo "dist-test: every library of /usr/bin/tarvelle resolves"

apt_install desktop-file-utils python3 xvfb openbox xdotool x11-utils xclip imagemagick
desktop-file-validate /usr/share/applications/tarvelle.desktop
echo "dist-test: the desktop entry is valid"

python3 e2e/roads.py --tarvelle /usr/bin/tarvelle --sim /usr/bin/testengine-sim --examples examples \
  --artifacts artifacts typical
