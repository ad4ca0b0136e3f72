#!/usr/bin/env bash
# A test verdict written through the board's GPIO blocks ends the run, and the front end's exit
# status carries it: 0 for 0x900D, 1 for 0xDEAD; any other code is reported and the run goes on.
set -u
host=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$1"; cat "$dir/host.log"; exit 1; }

# run LOW HIGH EXPECTED_STATUS: the example script with the code's two bytes replaced.
run() {
  sed "s/^write32 0x1C1D03FC .*/write32 0x1C1D03FC $1/; s/^write32 0x1C1E03FC .*/write32 0x1C1E03FC $2/" "$script" >"$dir/verdict.tscript"
  timeout 120 "$host" -C disable_visualisation=true -C board.terminal_0.start_telnet=0 -C board.terminal_1.start_telnet=0 \
    --script board.devud_s="$dir/verdict.tscript" --run-time 2 >"$dir/host.log" 2>&1
  status=$?
  [ "$status" -eq "$3" ] || fail "code $2$1: exit status $status, expected $3"
}

run 0x0D 0x90 0
grep -q "board.tbgp received testbench code: 900d" "$dir/host.log" || fail "no code reported"
grep -q "Test succeeded!" "$dir/host.log" || fail "no verdict reported"
grep -q "stopped: the simulation ended" "$dir/host.log" || fail "the run did not end"

run 0xAD 0xDE 1
grep -q "Test failed!" "$dir/host.log" || fail "no verdict reported"
grep -q "^error: .*tbgp: Test failed (exit code 1)" "$dir/host.log" || fail "the failure is not named"

run 0x34 0x12 0
grep -q "board.tbgp received testbench code: 1234" "$dir/host.log" || fail "no code reported"
grep -q "stopped: run-time limit reached" "$dir/host.log" || fail "the run ended early"
echo "ok"
