#!/usr/bin/env bash
# Checks the release packages that make dist wrote into DIST:
# - SHA256SUMS lists the three packages, and they match it, also where only
#   the two zips were downloaded;
# - each zip holds exactly its files, no name in both, so that they unpack
#   into one folder; their text files have CRLF line ends, and each README
#   says how to check its zip on Windows and on Linux;
# - each Windows program and the library carry the project's version
#   resource;
# - lintian finds nothing in the Debian package, pedantic and informational
#   findings included, but what its overrides, each with a reason, allow;
# - in a brand-new Debian root the package installs, its program finds every
#   library, its desktop entry is valid, man shows its three manual pages,
#   and it walks the typical road with the examples it installs;
# - the program from its zip, unpacked in a fresh folder with the simulator
#   kit, walks the typical road under Wine, merging the kit's CRLF example,
#   and testengine-sim.exe gives its usage for /?;
# - two builds of HEAD in brand-new Debian roots, made differently and
#   signed with a throw-away code-signing certificate, give the same
#   packages (tests/dist/rebuild_test.sh), whose Windows programs'
#   signatures osslsigncode verifies, and fails to once a byte changes.
# Needs root, for the Debian root.
#   tests/dist/dist_test.sh DIST
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
export PYTHONPATH=$repo/tests/support/python
dist=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Tarvelle VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { echo "dist-test: no project version in CMakeLists.txt" >&2; exit 1; }
program=tarvelle-$version-win32.zip
kit=tarvelle-$version-win32-simulator.zip
package=tarvelle_$version-1_amd64.deb

. "$repo/scripts/debian-root.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-dist-test.XXXXXX")
# Wine's server outlives the programs it served; it ends before its prefix goes.
trap '"$repo/scripts/wine-run.sh" --stop "$scratch/wine"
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
# As the zips' READMEs tell a Windows user who downloaded only those.
mkdir "$scratch/download"
cp "$dist/$program" "$dist/$kit" "$dist/SHA256SUMS" "$scratch/download/"
(cd "$scratch/download" && sha256sum --quiet --strict --ignore-missing --check SHA256SUMS)

echo "dist-test: the zips' files"
same "the files of $program" "$(printf '%s\n' README.txt tarvelle.exe | sort)" \
  "$(unzip -Z1 "$dist/$program" | sort)"
same "the files of $kit" "$(cd "$repo" && printf '%s\n' README-simulator.txt TESTENGINE.DLL testengine-sim.exe examples/ examples/*.psr | sort)" \
  "$(unzip -Z1 "$dist/$kit" | sort)"
same "the names in both zips" "" "$(cat <(unzip -Z1 "$dist/$program") <(unzip -Z1 "$dist/$kit") | sort | uniq -d)"
# Both unpacked into one folder, as a Windows user does.
folder=$scratch/windows
unzip -q "$dist/$program" -d "$folder"
unzip -q -n "$dist/$kit" -d "$folder"
for text in "$folder"/*.txt "$folder"/examples/*.psr; do
  if grep -q $'[^\r]$\|^$' "$text" || [ "$(tail -c 2 "$text" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    echo "dist-test: ${text#"$folder"/} has a line that does not end in CRLF" >&2
    exit 1
  fi
done
for zip in "$program" "$kit"; do
  readme=$folder/$(unzip -Z1 "$dist/$zip" 'README*.txt')
  for how in "certutil -hashfile $zip SHA256" "Get-FileHash $zip" "sha256sum --ignore-missing -c SHA256SUMS"; do
    if ! tr -d '\r' <"$readme" | grep -qF -- "$how"; then
      echo "dist-test: ${readme##*/} does not say how to check the download with $how" >&2
      exit 1
    fi
  done
done
echo "dist-test: the zips unpack into one folder; their text has CRLF line ends; their READMEs tell how to check them"

echo "dist-test: the version resources"
for file in tarvelle.exe TESTENGINE.DLL testengine-sim.exe; do
  python3 "$repo/tests/win32/check_resources.py" "$folder/$file" "$version"
done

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
mkdir -p "$root/dist-test/support"
cp "$dist/$package" "$root/dist-test/"
cp -r "$repo/tests/e2e" "$repo/tests/dist/in_root.sh" "$root/dist-test/"
cp -r "$repo/tests/support/python" "$root/dist-test/support/"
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
usage=$(WINEPREFIX=$scratch/wine "$repo/scripts/with-i386.sh" "$repo/scripts/wine-run.sh" \
  "$folder/testengine-sim.exe" '/?')
if ! grep -q '^usage: testengine-sim ' <<<"$usage"; then
  echo "dist-test: testengine-sim.exe /? gives:" >&2
  echo "$usage" >&2
  exit 1
fi
# A second try, as for every road on a real display: a loaded machine can
# lose an X input, and Wine under emulation more often.
wine_road || wine_road

echo "dist-test: the same signed packages from two builds in brand-new Debian roots"
# A throw-away self-signed certificate for code signing, with an RSA key:
# the same file signed twice by it is the same bytes.
signer=$scratch/signer
mkdir "$signer"
openssl req -x509 -newkey rsa:3072 -sha256 -nodes -days 2 -subj "/CN=Tarvelle throw-away signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$signer/key.pem" -out "$signer/certificate.pem" 2>/dev/null
export SIGN_PASSWORD=throw-away-$RANDOM
openssl pkcs12 -export -inkey "$signer/key.pem" -in "$signer/certificate.pem" -passout env:SIGN_PASSWORD \
  -out "$signer/signer.p12"
export SIGN_PKCS12=$signer/signer.p12
signed=$scratch/signed
"$repo/tests/dist/rebuild_test.sh" "$signed"

echo "dist-test: the signatures of the Windows programs"
mkdir "$scratch/checked"
for zip in "$program" "$kit"; do
  unzip -q "$signed/$zip" -d "$scratch/checked"
done
for file in tarvelle.exe TESTENGINE.DLL testengine-sim.exe; do
  osslsigncode verify -CAfile "$signer/certificate.pem" -in "$scratch/checked/$file" >"$scratch/verify.log" 2>&1 ||
    { cat "$scratch/verify.log" >&2; echo "dist-test: the signature of $file does not verify" >&2; exit 1; }
  # One byte changed, a third of the way into the file, after signing.
  python3 - "$scratch/checked/$file" "$scratch/changed" <<'PYTHON'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 3] ^= 0x01
open(sys.argv[2], "wb").write(data)
PYTHON
  if osslsigncode verify -CAfile "$signer/certificate.pem" -in "$scratch/changed" >/dev/null 2>&1; then
    echo "dist-test: $file, changed after signing, still verifies" >&2
    exit 1
  fi
  echo "dist-test: $file is signed by the throw-away certificate; changed, it fails the check"
done

echo "dist-test: all passed"
