#!/usr/bin/env bash
# Installs the Debian packages one make command needs, only those missing,
# and prints first what it installs and for which command. Runs apt-get with
# sudo when not root. The lists are what a minimal Debian root was found to
# need for each command.
#   scripts/install-deps.sh COMMAND...    COMMAND: run check test windows dist dist-test fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

# Every build.
base=(build-essential cmake python3)
# Building the tool, opening its window, and the demo road without a display
# (which pastes the file name through the clipboard).
run=(
  libfltk1.3-dev libfontconfig-dev
  fontconfig fonts-dejavu-core fonts-wqy-microhei
  xvfb openbox xdotool xclip x11-utils imagemagick
)
# The test suites; RapidCheck for the random user actions against the model;
# vfat and exFAT images for the device store, made and mounted by the kernel
# or, where it lacks them, through FUSE.
tests=(googletest libgtest-dev libgmock-dev locales librapidcheck-dev
  dosfstools exfatprogs fusefat exfat-fuse)
# The 32-bit Windows programs (the icon is made with ImageMagick), and Wine
# to run them: 32-bit Wine under qemu-i386 where the kernel runs no 32-bit
# code, with the 64-bit wineserver, which runs natively; scripts/with-i386.sh
# mounts binfmt_misc where none is mounted.
windows=(g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest imagemagick)
wine=(wine wine64 wine32:i386 wine32-preloader:i386 qemu-user-static mount)
fuzz=(clang-14 libclang-rt-14-dev libfuzzer-14-dev)
# The release packages: CPack computes the Debian package's dependencies
# with dpkg-shlibdeps, and finds its programs with file; osslsigncode signs
# the Windows programs.
dist=(dpkg-dev file osslsigncode)
# Their checks: the zips' contents, the Windows road under Wine (with the
# 64-bit wineserver, which runs natively), lintian, brand-new Debian roots
# for the package and for two builds from clones of the repository, which
# need mount, and diffoscope for what those builds give differently;
# openssl for the throw-away code-signing certificate, and osslsigncode to
# check the signatures.
dist_test=(unzip lintian mmdebstrap mount git diffoscope-minimal xvfb openbox xdotool x11-utils xclip imagemagick
  wine64 openssl osslsigncode)

packages=("${base[@]}")
locales_needed=0
for command in "$@"; do
  case $command in
    run) packages+=("${run[@]}") ;;
    check) packages+=("${run[@]}" "${tests[@]}"); locales_needed=1 ;;
    test) packages+=("${run[@]}" "${tests[@]}" "${windows[@]}" "${wine[@]}" "${fuzz[@]}"); locales_needed=1 ;;
    windows) packages+=("${windows[@]}") ;;
    dist) packages+=("${run[@]}" "${windows[@]}" "${dist[@]}") ;;
    dist-test) packages+=("${dist_test[@]}" "${wine[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *) echo "install-deps.sh: unknown command '$command' (run check test windows dist dist-test fuzz)" >&2; exit 2 ;;
  esac
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
  if ! installed "$package" && [[ " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps.sh: installing for make $*: ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
fi

# The tests read a decimal comma from a German numeric locale, and Wine takes
# its ANSI code page from the locale it starts in: 950 from a Taiwanese one,
# 932 Japanese, 936 Chinese, 949 Korean.
if [ "$locales_needed" = 1 ]; then
  generate=0
  for name in de_DE zh_TW ja_JP zh_CN ko_KR; do
    if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8$"; then
      echo "install-deps.sh: generating the ${name}.UTF-8 locale"
      as_root sed -i "s/^# *\(${name}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${name}.UTF-8 UTF-8" /etc/locale.gen || echo "${name}.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
      generate=1
    fi
  done
  [ "$generate" = 0 ] || as_root locale-gen >/dev/null
fi
