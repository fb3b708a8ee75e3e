#!/usr/bin/env bash
# Installs into a scratch prefix and checks that the installed tarvelle finds
# the installed device library, not the one in the build tree.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && find lib* -path '*/tarvelle/libtestengine.so' -printf '%h\n')
for file in bin/tarvelle bin/testengine-sim "$libdir/libtestengine.so" share/applications/tarvelle.desktop \
            share/icons/hicolor/{16x16,32x32,48x48,64x64}/apps/tarvelle.png; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
resolved=$(readlink -f "$(ldd "$prefix/bin/tarvelle" | awk '/libtestengine.so/ {print $3}')")
[ "$resolved" = "$prefix/$libdir/libtestengine.so" ] || { echo "tarvelle binds '$resolved'"; exit 1; }
echo "installed and bound to $resolved"
