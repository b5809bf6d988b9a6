#!/usr/bin/env bash
# Whole-game throughput: plays a replay of a busy stage with --timedemo (headless, unthrottled,
# drawing included) on one core and reports frames per second.
#   bench/timedemo.sh [BUILD_DIR] [RUNS]
# The stage is made here with the content tools from tests/fixtures/game: twenty drones that keep
# firing fans of pellets, placed again for ten passes (about 4000 frames), and a ship with life
# enough to live through it. The replay holds attack A on every frame and sweeps the ship left and
# right. Goal: at least 3000 game frames per second. TRACE=FILE also writes the --trace lines
# (which slows the run down). STAGE=clustered plays instead twelve emitters in a row launching rings
# of slow pellets (Cluster.txt, ClusterEmy.txt): thousands of objects within a few pixels of one
# height, the object list near full; its goal is at most 4 ms a frame (250 frames per second).
# STAGE=golden plays the demo game's golden replay (tests/content/fixtures/demo_golden.rep) instead.
# CORE=N pins the runs to core N (0 unless given), so a build before and after can share one core.
set -euo pipefail
build=${1:-build/default}
runs=${2:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
fix=$src/tests/fixtures/game
bin=$build/zelvane
[ -x "$bin" ] || { echo "no binary at $bin (build first)" >&2; exit 2; }
work=$(mktemp -d /tmp/zelvane_timedemo.XXXXXX)
trap 'rm -rf "$work"' EXIT
data=$work/data
cp -r "$build/game" "$data"
mkdir -p "$data/Data" "$data/data" "$data/Sound" "$data/sound" "$data/Replay" "$work/runtime"
stage=${STAGE:-busy}
pin=()
command -v taskset > /dev/null && pin=(taskset -c "${CORE:-0}")
if [ "$stage" = golden ]; then
    cp "$src/tests/content/fixtures/demo_golden.rep" "$data/Replay/Replay00.rep"
    cp "$src/tests/content/fixtures/demo_golden.rep.sum" "$data/Replay/Replay00.rep.sum"
    results=()
    for i in $(seq "$runs"); do
        line=$(XDG_RUNTIME_DIR=$work/runtime "${pin[@]}" "$bin" -C "$data" --timedemo Replay/Replay00.rep \
               2> /dev/null | grep '^timedemo:' | head -1)
        echo "$line"
        results+=("$(sed -n 's/.* \([0-9.]*\) fps.*/\1/p' <<< "$line")")
    done
    printf '%s\n' "${results[@]}" | sort -n |
        awk '{a[NR]=$1} END {printf "median: %s fps over %d runs\n", a[int((NR+1)/2)], NR}'
    exit 0
fi
"$build/zscript" assemble "$fix/BusyJiki.txt" "$data/data/Jiki.spt"
case $stage in
    busy) enemies=Stage1Emy.txt map=Busy.txt goal="goal 3000" ;;
    clustered) enemies=ClusterEmy.txt map=Cluster.txt goal="goal 250, 4 ms a frame" ;;
    *) echo "STAGE is busy, clustered or golden" >&2; exit 2 ;;
esac
for s in Stage1Emy Stage2Emy Stage3Emy EndStage; do "$build/zscript" assemble "$fix/$enemies" "$data/data/$s.spt"; done
for m in Stage1 Stage2 Stage3 EndStage; do "$build/zmap" asm "$fix/$map" "$data/Data/$m.mpt"; done
"$build/zbmp" art "$fix/Jiki.art" "$data/data/Jiki.bmp"
"$build/zbmp" art "$fix/Enemy.art" "$data/data/Enemy.bmp"
"$build/zbmp" art "$fix/StageBg.art" "$data/Data/StageBg.bmp"
cp "$data/Sound/MetalC@11.wav" "$data/Sound/Shot.wav"
cp "$data/Sound/MetalD@11.wav" "$data/sound/Boom.wav"
python3 - "$data/Replay/Replay00.rep" <<'PY'
import struct, sys
frames = 30000
out = bytearray(struct.pack('<iiB', 0x00120000, frames, 2))   # check value, record count, lives
for f in range(frames):
    keys = bytearray(256)
    keys[44] = 0x80                                   # attack A
    keys[203 if (f // 90) % 2 == 0 else 205] = 0x80   # left, then right, every 90 frames
    out += struct.pack('<i', f) + keys
open(sys.argv[1], 'wb').write(out)
PY
results=()
for i in $(seq "$runs"); do
    line=$(XDG_RUNTIME_DIR=$work/runtime "${pin[@]}" "$bin" -C "$data" --timedemo Replay/Replay00.rep \
           --ticks 40000 ${TRACE:+--trace "$TRACE"} 2> /dev/null | grep '^timedemo:' | head -1)
    echo "$line"
    results+=("$(sed -n 's/.* \([0-9.]*\) fps.*/\1/p' <<< "$line")")
done
printf '%s\n' "${results[@]}" | sort -n |
    awk -v goal="$goal" '{a[NR]=$1} END {printf "median: %s fps over %d runs (%s)\n", a[int((NR+1)/2)], NR, goal}'
