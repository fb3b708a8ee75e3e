#!/usr/bin/env bash
# Signs Windows programs and libraries in place, with Authenticode, by the key
# and certificate of the PKCS#12 file SIGN_PKCS12, whose password is
# SIGN_PASSWORD (none when unset). The signing time is SOURCE_DATE_EPOCH and
# no time-stamp server is asked, so the same file signed by the same RSA key
# gives the same bytes.
#   SIGN_PKCS12=FILE [SIGN_PASSWORD=TEXT] SOURCE_DATE_EPOCH=SECONDS scripts/sign.sh FILE...
set -euo pipefail
for file in "$@"; do
  # The password through a pipe: an argument would show in the process list.
  osslsigncode sign -pkcs12 "$SIGN_PKCS12" -readpass <(printf '%s' "${SIGN_PASSWORD:-}") -h sha256 \
    -n Tarvelle -time "$SOURCE_DATE_EPOCH" -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
done
