#!/usr/bin/env bash
# Prints a table of hashes of what the program shows and writes over the
# fixture cartridge: direct play of every part with a generic tape and with the
# recorded tapes (traces, summaries, last frames), the boot and attract demo,
# the engine demo, the asset viewer's views and reports, the sound demo and cue
# WAVs (mixed and each chip's stem), and the pictures the tests wrote into the
# build. A refactoring that changes no behaviour leaves the table unchanged:
# diff two runs.
#
# usage: scripts/output_hashes.sh [BUILD]   (default: build; needs quillon-native
#        and quillon-fixture-rom built; run ctest first to include its pictures)
#        The Windows build (build-windows) runs under Wine and gives the same table.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
native=("$build/quillon-native")
fixture_rom=("$build/quillon-fixture-rom")
if [ -f "$build/quillon-native.exe" ]; then
    native=("$root/scripts/windows/wine.sh" "$build/quillon-native.exe")
    fixture_rom=("$root/scripts/windows/wine.sh" "$build/quillon-fixture-rom.exe")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"${fixture_rom[@]}" fx.bin >/dev/null

hash() { sha256sum "$1" | cut -c1-16; }

# One row: a name, then the hash of the output text, exit code and every file it wrote.
row() {
    local name=$1
    shift
    rm -rf out && mkdir out
    local code=0
    (cd out && env -u DISPLAY -u WAYLAND_DISPLAY "${native[@]}" "$@" >../stdout 2>&1) || code=$?
    local files=""
    for f in $(cd out && ls | sort); do
        files+=" $f=$(hash "out/$f")"
    done
    printf '%-44s out=%s rc=%s%s\n' "$name" "$(hash stdout)" "$code" "$files"
}

# Walks right, jumping, striking and throwing; then left; touches every kind of input play reads.
cat >generic.txt <<'EOF'
0x0 * 20
0x2 * 40
0x22 * 2
0x2 * 10
0x12 * 2
0x2 * 30
0x1 * 2
0x20 * 2
0x0 * 10
0x2 * 60
0x10 * 2
0x0 * 10
0x22 * 2
0x2 * 40
0x80 * 2
0x0 * 40
0x2 * 80
0x20 * 2
0x2 * 50
0x1 * 40
0x11 * 2
0x1 * 40
0x2 * 120
0x20 * 2
0x0 * 20
0x2 * 200
EOF
cat >idle.txt <<'EOF'
0x0 * 3100
EOF
for tape in "$root"/tests/entry/tapes/*.txt; do cp "$tape" .; done

play=(--headless --play --rom ../fx.bin)
for r in 1 2 3 4 5 6 7; do
    for s in 1 2 3; do
        for p in 0 1 2; do
            row "play $r-$s part $p" "${play[@]}" --round $r --substage $s --part $p --input-script ../generic.txt \
                --frames 900 --trace t.csv --capture f.ppm
        done
    done
done
row "play scripted" "${play[@]}" --scripted --trace t.csv --capture f.ppm
row "play 1-1 tape to the end" "${play[@]}" --round 1 --substage 1 --input-script ../generic.txt --trace t.csv
row "play widescreen 2-2 part 1" "${play[@]}" --widescreen --round 2 --substage 2 --part 1 --input-script ../generic.txt \
    --frames 600 --capture f.ppm
row "tape round2_mid_boss" "${play[@]}" --round 2 --substage 2 --part 1 --input-script ../round2_mid_boss.txt \
    --trace t.csv --capture f.ppm
row "tape round3_collapse" "${play[@]}" --round 3 --substage 1 --part 0 --input-script ../round3_collapse.txt \
    --frames 2100 --trace t.csv --capture f.ppm
row "tape round4_guard" "${play[@]}" --round 4 --substage 2 --part 0 --input-script ../round4_guard.txt \
    --trace t.csv --capture f.ppm
row "tape round5_commando" "${play[@]}" --round 5 --substage 2 --part 0 --input-script ../round5_commando.txt \
    --trace t.csv --capture f.ppm
row "tape round6_karura" "${play[@]}" --round 6 --substage 2 --part 0 --input-script ../round6_karura.txt \
    --trace t.csv --capture f.ppm
row "tape boss4_gunboat" "${play[@]}" --round 4 --substage 3 --part 1 --input-script ../boss4_gunboat.txt \
    --trace t.csv --capture f.ppm
row "boot idle 3100" --headless --boot --rom ../fx.bin --input-script ../idle.txt --frames 3100 --capture f.ppm
row "engine demo" --headless --demo --frames 600 --capture f.ppm
for view in scene foreground background objects metatiles palettes; do
    row "viewer $view 1-1" --headless --assets --rom ../fx.bin --view $view --capture f.ppm
    row "viewer $view 4-3 part 1" --headless --assets --rom ../fx.bin --view $view --round 4 --substage 3 --part 1 \
        --capture f.ppm
done
row "viewer report 2-2" --headless --assets --rom ../fx.bin --round 2 --substage 2 --asset-report r.txt --capture f.ppm
row "play report 6-2" "${play[@]}" --round 6 --substage 2 --frames 1 --asset-report r.txt
row "sound demo" --headless --sound --rom ../fx.bin --frames 600 --wav s.wav
row "sound demo scripted" --headless --sound --scripted --rom ../fx.bin --frames 600 --wav s.wav
for cue in 93 9e a0 a5 b0; do
    row "cue $cue" --headless --sound --rom ../fx.bin --sound-cue $cue --frames 120 --wav c.wav
    for stem in fm psg; do
        row "cue $cue $stem" --headless --sound --rom ../fx.bin --sound-cue $cue --stem $stem --frames 120 --wav c.wav
    done
done

# The pictures the tests wrote (present after a ctest run).
[ -d "$build/tests" ] || exit 0
find "$build/tests" -name '*.ppm' | sort | while read -r picture; do
    printf '%-44s %s\n' "picture ${picture#"$build"/tests/}" "$(hash "$picture")"
done
