#!/usr/bin/env bash
# Renders a contact sheet of the demo's story, headless, from the real game: the title, the first
# day's square and month calendar, the week (the plan, the museum, the park, the shop, the town map,
# the hangar), the festival's eve with its choice, the ribbons, the museum's ending with its medal,
# the staff roll, the sky's ending, a loss in the sky (its game over and the early landing), the
# backlog with its close button, the extras' scene list and medal card, and the load screen's last
# page with the autosave. Each run plays scripted input from its own user folder (the extras and the
# load screen reuse the week's) and dumps the frames; vgcontactsheet lays them out.
#
#   bash tools/story-contact-sheet.sh [build dir] [out.png]  (defaults: build, docs/screens/story-contact-sheet.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screens/story-contact-sheet.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$build/vestrigal

# Runs the demo headless: run <name> <user> <frames> <dump list> <input file> [start label]
# (<user> names the user folder, shared by runs that give the same one).
run() {
    local name=$1 user=$2 frames=$3 dumps=$4 input=$5 label=${6:-}
    mkdir -p "$work/$user/xdg" "$work/$user/home"
    (cd "$root/demo" && env XDG_DATA_HOME="$work/$user/xdg" HOME="$work/$user/home" VG_HEADLESS=1 \
        VG_MAX_FRAMES="$frames" VG_DUMP_FRAMES="$dumps" VG_DUMP_DIR="$work/$name/dumps" VG_INPUT="$input" \
        ${label:+VG_START_LABEL=$label} "$game" > "$work/$name.log" 2>&1) || { cat "$work/$name.log"; exit 1; }
}
# key <file> <pump> <key>: a tap; click <file> <pump> <x> <y>: the pointer there, then a click.
key() { echo "@pump $2 key $3 down" >> "$1"; echo "@pump $(($2 + 2)) key $3 up" >> "$1"; }
click() {
    echo "@pump $(($2 - 5)) mouse $3 $4" >> "$1"
    echo "@pump $2 mouse $3 $4 left" >> "$1"
    echo "@pump $(($2 + 2)) mouse $3 $4" >> "$1"
}

# 1. The title.
: > "$work/none.txt"
run title title 120 120 "$work/none.txt"

# 2. The first day: a page every 20 frames up to the month calendar, which stays up.
in=$work/day1.txt
: > "$in"
for ((p = 100; p < 740; p += 20)); do key "$in" $p Z; done
run day1 day1 850 560,850 "$in" DAY1

# 3. The week from the plan: decide every 8 frames (five days in the library, the shop's first
# card, the map's first place); at the eve's choice and at the ribbons two steps down and decide
# (stay at the museum, the red ribbon); no decide near a choice.
in=$work/week.txt
: > "$in"
for ((p = 20; p < 2916; p += 8)); do
    if { [ $p -gt 1288 ] && [ $p -lt 1400 ]; } || { [ $p -gt 1588 ] && [ $p -lt 1700 ]; }; then continue; fi
    key "$in" $p Z
done
for c in 1340 1640; do key "$in" $c Down; key "$in" $((c + 30)) Down; key "$in" $((c + 40)) Z; done
sort -t' ' -k2,2n -s "$in" -o "$in"
run week week 3056 120,480,600,735,860,1106,1321,1626,2156,2346,3046 "$in" SEVENDAYS

# The shop held open: the same presses up to it, then none, so that the small money panel over it
# has slid in.
awk '$2 < 720' "$in" > "$work/shop.txt"
run shop shop 800 800 "$work/shop.txt" SEVENDAYS

# 4. The sky's ending, from its label: a page every 30 frames.
in=$work/sky.txt
: > "$in"
for ((p = 100; p < 400; p += 30)); do key "$in" $p Z; done
run sky sky 330 330 "$in" ENDING

# A loss in the sky, from the eve in auto mode (F4): fly with Minato, the blue ribbon, nothing
# pressed in the stages until the guardian shoots the plane down; then a page every 60 frames to
# the early landing.
in=$work/lost.txt
: > "$in"
key "$in" 60 F4
click "$in" 1850 640 270
click "$in" 3000 640 271
for ((p = 9400; p < 9700; p += 60)); do click "$in" $p 200 300; done
run lost lost 9680 8930,9680 "$in" FINALE

# The harbour's evening: seven pages, the backlog opened by the window's log button, the pointer
# on its close button.
in=$work/backlog.txt
: > "$in"
for ((p = 70; p < 350; p += 40)); do click "$in" $p 900 380; done
click "$in" 365 880 684
echo "@pump 430 mouse 1156 42" >> "$in"
run backlog backlog 440 440 "$in" BACKLOG

# 5. The extras after the week: the scene list; the medals and the second medal's card.
in=$work/scenes.txt
: > "$in"
click "$in" 48 1100 250
run scenes week 100 98 "$in" EXTRAS
in=$work/medals.txt
: > "$in"
click "$in" 48 1100 350
click "$in" 100 400 180
run medals week 160 98,160 "$in" EXTRAS

# 6. The load screen from the title's つづきから, turned to its last page.
in=$work/load.txt
: > "$in"
click "$in" 130 640 368
for ((i = 0; i < 7; ++i)); do click "$in" $((220 + 40 * i)) 325 630; done
run load week 600 600 "$in"

f() { printf '%s/%s/dumps/frame-%06d.png' "$work" "$1" "$2"; }
mkdir -p "$(dirname "$out")"
"$build/tools/vgcontactsheet" "$out" 4 400 \
    "Title=$(f title 120)" "Day 1, the square=$(f day1 560)" "Day 1, the calendar=$(f day1 850)" \
    "The week's plan=$(f week 120)" "Day 2, the museum=$(f week 480)" "Day 3, the park=$(f week 600)" \
    "Day 4, the shop=$(f shop 800)" "Day 5, the town map=$(f week 860)" "Day 6, the hangar=$(f week 1106)" \
    "The eve's choice=$(f week 1321)" "The festival's ribbons=$(f week 1626)" \
    "The museum's ending=$(f week 2156)" "The second medal=$(f week 2346)" "Staff roll=$(f week 3046)" \
    "The sky's ending=$(f sky 330)" "Lost in the sky=$(f lost 8930)" "Landed early=$(f lost 9680)" \
    "The backlog=$(f backlog 440)" "Extras, scenes=$(f scenes 98)" "Extras, medals=$(f medals 98)" \
    "A medal's card=$(f medals 160)" "Load, the autosave=$(f load 600)"
echo "contact sheet: $out"
