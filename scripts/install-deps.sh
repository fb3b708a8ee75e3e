#!/usr/bin/env bash
# Installs the Debian packages the build, the tool and its tests need, and
# any named on the command line, only those that are missing. Runs apt-get
# with sudo when not root.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  build-essential cmake googletest libgtest-dev libgmock-dev
  libfltk1.3-dev fonts-wqy-microhei
  xvfb xdotool xclip openbox imagemagick x11-utils
  locales python3 fonts-dejavu-core
  # The Windows build, and its tests under 64-bit Wine.
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 wine64
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read a decimal comma from a German numeric locale, and Wine takes
# its ANSI code page (950) from a Taiwanese one.
for name in de_DE zh_TW; do
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8$"; then
    echo "Generating the ${name}.UTF-8 locale"
    as_root sed -i "s/^# *\(${name}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${name}.UTF-8 UTF-8" /etc/locale.gen || echo "${name}.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
done
