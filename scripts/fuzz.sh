#!/usr/bin/env bash
# Runs every libFuzzer binary of a clang build for a number of seconds each, over a copy of its
# corpus, and prints each target's executions. Usage: fuzz.sh BUILD_DIR SECONDS [JOBS]
# Fails when a target finds an input that crashes, hangs or leaks; the input is kept under
# BUILD_DIR/fuzz-findings/<name>/.
set -uo pipefail
build=$1
seconds=$2
jobs=${3:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
binaries=("$build"/fuzz/fuzz_*)
targets=()
for b in "${binaries[@]}"; do
  name=${b##*/fuzz_}
  [[ -x $b && $name != *_replay ]] && targets+=("$name")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no libFuzzer binaries in $build/fuzz (configure with clang and -DTOVO_FUZZ=ON)" >&2
  exit 2
fi

run_one() {
  local name=$1 corpus="$build/fuzz-corpus/$1" findings="$build/fuzz-findings/$1"
  mkdir -p "$corpus" "$findings"
  cp -r "$source_dir/fuzz/$name/corpus/." "$corpus/"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$build/fuzz-findings/$name.log" 2>&1
  local status=$? runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-findings/$name.log" | tail -1)
  if ((status == 0)); then
    printf '%-28s ok       %12s executions\n' "$name" "${runs:-?}"
  else
    printf '%-28s FINDING  %12s executions, see %s\n' "$name" "${runs:-?}" "$build/fuzz-findings/$name.log"
  fi
  return $status
}
export -f run_one
export build seconds source_dir

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
