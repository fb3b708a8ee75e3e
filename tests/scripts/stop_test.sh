#!/usr/bin/env bash
# A script that runs a command in a fresh root and is told to stop (TERM, INT)
# ends the command, and every process it started, before its cleanup removes
# the root.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for signal in TERM INT; do
  log=$work/$signal.log
  rm -f "$work/running"
  # The command ends slowly when told to, and leaves a process of its own
  # behind that must go too.
  cat >"$work/stopped.sh" <<SCRIPT
. "$repo/scripts/debian-root.sh"
trap 'pgrep -f "sleep 606" >/dev/null && echo "cleanup while the command ran" >>"$log";
      echo cleanup >>"$log"' EXIT
debian_root_run bash -c 'trap "sleep 1; echo command ended >>$log; exit 143" TERM
                         sleep 606 & touch $work/running; wait'
SCRIPT
  # As from a terminal: a job of its own, which takes INT rather than ignore it.
  set -m
  bash "$work/stopped.sh" &
  script=$!
  set +m
  for ((tries = 600; tries > 0; tries--)); do [ -e "$work/running" ] && break; sleep 0.1; done
  kill "-$signal" "$script"
  status=0
  wait "$script" || status=$?
  expected=$'command ended\ncleanup'
  if [ "$(cat "$log")" = "$expected" ] && [ "$status" -ne 0 ]; then
    echo "ok: $signal"
  else
    echo "FAIL: $signal: exit $status, then:" >&2
    cat "$log" >&2
    failed=1
  fi
  pkill -f "sleep 606" || true
done
exit "$failed"
