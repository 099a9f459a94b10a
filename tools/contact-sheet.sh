#!/usr/bin/env bash
# Renders a contact sheet of the demo's shooting screens, headless, from the real game: the title
# and its attract movie, the save-slot ring, the difficulty, name entry, character select, a stage
# in play, its clear and tally, the second stage's message box, the warning, the guardian's three
# phases, the game over, the finished run's end, the ranking board with ten rows and a replay's
# stage dialog, the EX stage and boss, the pause menu, the stage select, the medals, the option
# page and the picture gallery. Each run plays scripted input
# from a fresh user folder and dumps the frames; vgcontactsheet lays them out. The frames are
# picked for the present data: a change to the stages moves them.
#
#   bash tools/contact-sheet.sh [build dir] [out.png]   (defaults: build, docs/screens/contact-sheet.png)
# Also copies a few of the frames to docs/screens/ for the README.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screens/contact-sheet.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$build/vestrigal

# Runs the demo headless: run <name> <frames> <dump list> <input file> [args...]
run() {
    local name=$1 frames=$2 dumps=$3 input=$4
    shift 4
    mkdir -p "$work/$name/xdg" "$work/$name/home"
    (cd "${game_dir:-$root/demo}" && XDG_DATA_HOME="$work/$name/xdg" HOME="$work/$name/home" VG_HEADLESS=1 \
        VG_MAX_FRAMES="$frames" VG_DUMP_FRAMES="$dumps" VG_DUMP_DIR="$work/$name/dumps" VG_INPUT="$input" \
        "$game" "$@" > "$work/$name/log.txt" 2>&1) || { cat "$work/$name/log.txt"; exit 1; }
}
# Taps: tap <file> <pump> <key>...; holds: hold <file> <from> <to> <key>.
tap() {
    local f=$1 p=$2
    shift 2
    for k in "$@"; do
        echo "@pump $p key $k down" >> "$f"
        echo "@pump $((p + 2)) key $k up" >> "$f"
        p=$((p + 6))
    done
}
hold() { echo "@pump $2 key $4 down" >> "$1"; echo "@pump $3 key $4 up" >> "$1"; }
# Flies and fires from `from` to `to`: the shot held (let go for two frames every 120, so a
# stage's message box reads its next line), the ship weaving up and down.
fly() {
    local f=$1 p=$2
    while [ "$p" -lt "$3" ]; do
        hold "$f" "$p" $((p + 118)) Z
        hold "$f" $((p + 10)) $((p + 50)) UP
        hold "$f" $((p + 70)) $((p + 110)) DOWN
        p=$((p + 120))
    done
}

# The title's menus from the start: the notice, the opening and the start prompt skipped.
to_title() {
    : > "$1"
    tap "$1" 5 Z
    tap "$1" 70 Z
    tap "$1" 190 Z
}
# A new game from the menu entry picked by `downs` presses of DOWN: slot 0, normal difficulty, the
# name "ACE", the first character; the prologue skipped and the map left at once.
new_game() {
    local f=$1 downs=$2
    to_title "$f"
    local p=300
    tap "$f" $p DOWN UP             # a menu takes decide once the cursor has moved
    p=$((p + 12))
    for ((i = 0; i < downs; i++)); do tap "$f" $p DOWN; p=$((p + 8)); done
    tap "$f" $((p + 10)) Z
    tap "$f" 520 Z                  # slot 0 (empty): the new-game question
    tap "$f" 560 RIGHT LEFT
    tap "$f" 640 Z                  # yes
    tap "$f" 700 DOWN
    tap "$f" 720 Z                  # normal difficulty
    tap "$f" 880 BACKSPACE BACKSPACE BACKSPACE BACKSPACE BACKSPACE BACKSPACE
    echo "@pump 930 text \"ACE\"" >> "$f"
    tap "$f" 940 RETURN
    tap "$f" 960 RIGHT LEFT
    tap "$f" 1000 Z                 # yes, that name
    tap "$f" 1200 Z                 # the first character
    tap "$f" 1320 Z                 # skips the prologue
    tap "$f" 1540 Z                 # the map starts the stage
}

# 1. The front-end: a new normal game into stage 1, played to its tally; the second stage's
# message box, its warning and its guardian (flown at without weaving, so its second phase comes,
# and the ship is lost: the game over).
pids=()
in1=$work/in1.txt
new_game "$in1" 0
fly "$in1" 1600 4400
p=4400
while [ $p -lt 4900 ]; do tap "$in1" $p Z; p=$((p + 30)); done   # the map, the navigator's lines
hold "$in1" 4900 6700 Z
run frontend 6400 318,500,600,690,900,1180,1500,2100,2760,3260,4000,4400,4550,5050,5600,5900,6250 "$in1" --shooting &
pids+=($!)

# 2. The same game with bombs in the guardian's second phase: its last phase, its fall and the
# tally, the finished run's thank-you and the title (the run's replay serves the ranking below).
in2=$work/in2.txt
cp "$in1" "$in2"
for b in 5850 6050 6250 6450; do tap "$in2" $b X; done
tap "$in2" 7450 Z                   # the title's start prompt
tap "$in2" 7550 DOWN UP
tap "$in2" 7562 DOWN DOWN
tap "$in2" 7580 Z                   # extra
tap "$in2" 7720 DOWN
tap "$in2" 7740 Z                   # ranking
run clear 7900 5925,6350,6800 "$in2" --shooting &
pids+=($!)

# 3. The EX mode's boss, then the pause menu over it.
in3=$work/in3.txt
new_game "$in3" 1
fly "$in3" 1600 3300
tap "$in3" 3310 P
run ex 3400 2400,2800,3200,3300 "$in3" --shooting &
pids+=($!)

# 4. The extra menu's stage select, medals and option page, and the bonus menu's picture gallery,
# each with the cursor moved once so it shows.
menu() {
    local f=$1 first=$2 second=$3
    to_title "$f"
    tap "$f" 300 DOWN UP
    p=312
    for ((i = 0; i < first; i++)); do tap "$f" $p DOWN; p=$((p + 6)); done
    tap "$f" 336 Z
    p=470
    for ((i = 0; i < second; i++)); do tap "$f" $p DOWN; p=$((p + 6)); done
    tap "$f" 500 Z
    tap "$f" 640 RIGHT
}
in4=$work/in4.txt
menu "$in4" 2 2
run medals 760 700,760 "$in4" --shooting &
pids+=($!)
in5=$work/in5.txt
menu "$in5" 2 3
run option 760 700,760 "$in5" --shooting &
pids+=($!)
in9=$work/in9.txt
menu "$in9" 2 0
run stageselect 900 900 "$in9" --shooting &
pids+=($!)
in6=$work/in6.txt
menu "$in6" 3 1
run gallery 760 700,760 "$in6" --shooting &
pids+=($!)

# 5. The title left alone at its start prompt: after a minute the attract movie plays.
in7=$work/in7.txt
: > "$in7"
tap "$in7" 5 Z
tap "$in7" 70 Z
run attract 4100 4100 "$in7" --shooting &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done

# 6. The ranking board with ten rows and the stage dialog of a row's replay, from a loopback
# ranking server the demo's game definition is pointed at for this run: it answers every board
# with ten records and every replay with the replay of the finished run above.
cp -r "$root/demo" "$work/ranking-game"
python3 - "$work" > "$work/server.log" 2>&1 <<'SERVER' &
import http.server, os, sys
work = sys.argv[1]
replay = open(os.path.join(work, "clear/xdg/Vestrigal/Demo/SaveData/replay_slot000.vstrgl"), "rb").read()
names = ["ACE", "MINATO", "AOI", "KITE", "SWIFT", "GULL", "HERON", "WREN", "LARK", "ROBIN"]
types = ["TOLVIMAR-MAN", "PELZORIN-MAN", "QUESSRA-MAN", "DARKTOLVIMAR-MAN"]
board = "".join("--data-- %d,a,b,NORMAL,%s,%d,%s,CPU3GHz,x,,,,,,,r%d.rep,\n"
                % (i + 1, types[i % 4], 163240 - i * 12345, names[i], i + 1) for i in range(10)).encode()
class Answer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def send(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send(board, "text/html")
    def do_GET(self):
        self.send(replay, "application/octet-stream")
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
open(os.path.join(work, "server.port"), "w").write(str(server.server_address[1]))
server.serve_forever()
SERVER
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/server.port" ] && break; sleep 0.1; done
sed -i "s|<version>|<ranking host=\"127.0.0.1\" port=\"$(cat "$work/server.port")\"/>\n<version>|" \
    "$work/ranking-game/vestrigal.xml"
in8=$work/in8.txt
menu "$in8" 2 1
tap "$in8" 700 LEFT LEFT            # the last board, an online one of the normal game
tap "$in8" 800 DOWN                 # the first row
tap "$in8" 840 Z                    # its replay: the stage dialog
game_dir=$work/ranking-game run ranking 1000 775,950 "$in8" --shooting

[ -n "${VG_SHEET_KEEP:-}" ] && cp -r "$work" "$VG_SHEET_KEEP"
f() { printf '%s/%s/dumps/frame-%06d.png' "$work" "$1" "$2"; }
mkdir -p "$(dirname "$out")"
"$build/tools/vgcontactsheet" "$out" 6 400 \
    "Title=$(f frontend 318)" "Attract movie=$(f attract 4100)" "Save slots=$(f frontend 500)" \
    "New game=$(f frontend 600)" "Difficulty=$(f frontend 690)" "Name entry=$(f frontend 900)" \
    "Character select=$(f frontend 1180)" "Prologue=$(f frontend 1500)" "Stage 1=$(f frontend 2100)" \
    "Stage 1, later=$(f frontend 2760)" "Stage 1, the snake=$(f frontend 3260)" "Stage clear=$(f frontend 4000)" \
    "Tally=$(f frontend 4400)" "Stage 2, the navigator=$(f frontend 4550)" "Warning=$(f frontend 5050)" \
    "Guardian=$(f frontend 5600)" "Guardian, second phase=$(f frontend 5900)" "Game over=$(f frontend 6250)" \
    "Guardian, last phase (a bomb)=$(f clear 5925)" "Stage 2's tally=$(f clear 6350)" \
    "The run's end=$(f clear 6800)" "Ranking=$(f ranking 775)" "Replay's stage=$(f ranking 950)" \
    "EX stage=$(f ex 2400)" "EX boss=$(f ex 2800)" "EX boss, later=$(f ex 3200)" "Pause=$(f ex 3300)" \
    "Stage select=$(f stageselect 900)" "Medals=$(f medals 760)" "Option=$(f option 760)" "Pictures=$(f gallery 760)"
cp "$(f frontend 318)" "$(dirname "$out")/title.png"
cp "$(f frontend 2760)" "$(dirname "$out")/stage.png"
cp "$(f frontend 5900)" "$(dirname "$out")/boss.png"
echo "contact sheet: $out"
