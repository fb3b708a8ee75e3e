#!/usr/bin/env bash
# The built tarvelle's library search path: no empty entry, which the loader
# takes as the working folder, and it binds the built device library.
set -euo pipefail
program=$1
library=$2
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
case ":$runpath:" in
  *::*) echo "RUNPATH '$runpath' has an empty entry"; exit 1 ;;
esac
resolved=$(readlink -f "$(ldd "$program" | awk '/libtestengine.so/ {print $3}')")
[ "$resolved" = "$(readlink -f "$library")" ] || { echo "tarvelle binds '$resolved'"; exit 1; }
echo "RUNPATH '$runpath' binds $resolved"
