#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz with clang (coverage, ASan and
# UBSan on every library they reach) and runs each for SECONDS, both at once,
# from the seeds in tests/fuzz/corpus/<target> and build-fuzz/seeds/<target>. Prints the executions
# and crashes of each; exits 1 when any target crashed, leaked or hung.
#   scripts/fuzz.sh [SECONDS]    (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build=build-fuzz
targets=(fuzz_psr fuzz_layout)
# The longest input tried. A .psr value reaches its 4,096-word limit only past
# 8 KiB; layouts are short, and the reader's cost grows with the length.
declare -A max_len=([fuzz_psr]=16384 [fuzz_layout]=4096)

scripts/install-deps.sh fuzz

if ! grep -q 'add_subdirectory(tests/fuzz)' CMakeLists.txt; then
  echo "fuzz.sh: CMakeLists.txt does not add tests/fuzz under TARVELLE_FUZZ" >&2
  exit 2
fi
# Everything is instrumented for coverage; only the fuzzers link libFuzzer.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  -DTARVELLE_FUZZ=ON -DTARVELLE_GUI=OFF -DTARVELLE_TESTS=OFF -DTARVELLE_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The seeds are copied into a scratch corpus, which keeps what earlier runs
# found: the hand-written ones of the repository, and the shipped files the
# build copied beside them (tests/fuzz/CMakeLists.txt).
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  cp tests/fuzz/corpus/"$target"/* "$build/seeds/$target"/* "$corpus"/
  "$build/bin/$target" "$corpus" -dict="tests/fuzz/$target.dict" \
    -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$build/$target.log" 2>&1 &
done
wait

failed=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$build/artifacts/$target" -type f | wc -l)
  corpus_files=$(find "$build/corpus/$target" -type f | wc -l)
  echo "$target: ${executions:-0} executions, $crashes crashes, corpus $corpus_files files"
  if [ "$crashes" -gt 0 ] || [ -z "$executions" ]; then
    failed=1
    tail -n 40 "$log"
    find "$build/artifacts/$target" -type f -printf '  reproduce: %p\n'
  fi
done
exit "$failed"
