#!/usr/bin/env bash
# A scripted core on the real platform writes and reads the SoC's display memory: its console
# lines reach standard output in order, each after the access's own INFO message.
set -u
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/disp.tscript" <<'SCRIPT'
write32 0x8 0x12345678
read8 0x9 == 0x56
write16 0x3c 0xbeef
read32 0x3c == 0xbeef
write32 0x40 0x1ff
read32 0x40 == 0xff
shutdown
SCRIPT
cd "$dir" || exit 1
timeout 60 "$host" -C disable_visualisation=true -C soc.disp_mem.diagnostics=4 \
  --script soc.disp_mem.devud_s=disp.tscript --run-time 10 >out.log 2>err.log
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat out.log err.log; exit 1; }
grep -E '^soc\.disp_mem|soc\.disp_mem: (read|write)' out.log | sed 's/^Info: Tovo4_RD_Halvard: //' >got.txt
cat >want.txt <<'WANT'
soc.disp_mem::init() enter
soc.disp_mem::init() leave
soc.disp_mem::reset() enter
soc.disp_mem::reset() leave
soc.disp_mem: write of 0x12345678 to 0x8
soc.disp_mem : Write of 0x12345678 to 0x8
soc.disp_mem: read from 0x8
soc.disp_mem : Read of 0x12345678 from addr 0x8
soc.disp_mem: write of 0xbeef to 0x3c
soc.disp_mem : Write of 0xbeef to 0x3c
soc.disp_mem: read from 0x3c
soc.disp_mem : Read of 0xbeef from addr 0x3c
soc.disp_mem: write of 0x1ff to 0x40
soc.disp_memToggle gpio pins 
soc.disp_mem : Write of 0x1ff to 0x40
soc.disp_mem: read from 0x40
soc.disp_mem : Read of 0xff from addr 0x40
WANT
diff want.txt got.txt || { echo "console lines differ:"; cat out.log err.log; exit 1; }
grep -q "stopped: the simulation ended" out.log || { echo "the script did not end the run"; cat out.log; exit 1; }
echo ok
