#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on its seed corpus for a
# short, bounded time. Any crash, sanitizer report, hang or finding fails.
#   ZD_FUZZ_SECONDS  seconds per target (default 20)
#   ZD_FUZZ_BUILD    build folder (default under /tmp)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${ZD_FUZZ_SECONDS:-20}
build=${ZD_FUZZ_BUILD:-${TMPDIR:-/tmp}/zd-ci-$(printf %s "$repo" | md5sum | cut -c1-8)/fuzz}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZD_FUZZ=ON -DZD_TESTS=ON -DZD_WINDOW=OFF -DZD_SANITIZE=OFF -DZD_TSAN=OFF -DZD_BENCH=OFF >/dev/null
# Every fuzz target of the project, this folder's and any other's.
declare -A max_len=([read_int]=4096 [level]=20000 [image]=5000 [sprite]=8000 [tune]=4096 [key_script]=4096 [save]=8192 [settings]=8192 [pack]=65536)
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^fuzz_\([a-z_0-9]*\):.*/\1/p')
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_one() {
  local t=$1
  local exe seeds=()
  exe=$(find "$build/tests" -type f -name "fuzz_$t" -perm -u+x | head -n 1)
  mkdir -p "$work/$t" "$work/findings-$t"
  [[ -d $repo/tests/fuzz/corpus/$t ]] && seeds=("$repo/tests/fuzz/corpus/$t")
  # New inputs go to the scratch corpus; the seeds in the repo stay as they are.
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$t]:-4096}" -print_final_stats=1 -artifact_prefix="$work/findings-$t/" \
      "$work/$t" "${seeds[@]}" >"$work/$t.log" 2>&1; then
    echo "fuzz_$t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$t.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz_$t: FINDING"
    tail -n 60 "$work/$t.log"
    for f in "$work/findings-$t"/*; do
      [[ -f $f ]] && echo "input $(basename "$f") (base64): $(base64 -w0 "$f")"
    done
    return 1
  fi
}

failed=0
pids=()
for t in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || failed=1; done
  run_one "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit "$failed"
