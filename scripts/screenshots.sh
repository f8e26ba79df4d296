#!/usr/bin/env bash
# Retakes the screenshots of docs/guide.md (docs/images/*.png): runs the built program on a private X
# server (Xvfb) against a simulated KP7 (kp7sim) with cards and files made by cardmaker, drives it with
# xdotool mouse clicks at the places of its fixed layout, and captures each window with xwd.
# Run it after a change to a window; it needs a built tree (BUILD_DIR, default build), xdotool and
# imagemagick (apt-get install xdotool imagemagick; Xvfb and xwd come with scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
BIN="$BUILD/bin"
OUT=docs/images
for tool in Xvfb xdotool xwd convert; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (see the head of this script)" >&2; exit 2; }
done
[ -x "$BIN/cardwright" ] || { echo "screenshots: build the tree first ($BIN/cardwright is missing)" >&2; exit 2; }
mkdir -p "$OUT"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- a display of our own
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1700x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# --- the demo material: a log card, a statistics card, a packet-log card, a dataset file
"$BIN/cardmaker" log --out "$work/log.card" --records 200 --validators 3 >/dev/null
"$BIN/cardmaker" stats --out "$work/stats.card" --records 4 >/dev/null
"$BIN/cardmaker" packet --out "$work/packet.card" --records 4 >/dev/null
: >"$work/blank.card"
"$BIN/cardmaker" dataset --out "$work/EUR24001.bv1" >/dev/null
"$BIN/cardmaker" update-codes --out "$work/update-codes" >/dev/null

# kp7sim reads card changes from a FIFO held open here, so it runs for the whole session.
mkfifo "$work/sim.in"
exec 3<>"$work/sim.in"
"$BIN/kp7sim" --ports "$work/ports" --port 7 --slot-a "$work/log.card" <"$work/sim.in" >"$work/kp7sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/ports" ] && break; sleep 0.1; done
# The window's polling notices a changed card within a second or so; the card is taken out first, as a
# hand would, so that the window identifies the new one.
change_card() { echo "remove a" >&3; sleep 1.5; echo "insert a $1" >&3; sleep 2; }

export VLPLINK_PORTS="$work/ports" XDG_DATA_HOME="$work/data" CARDWRIGHT_UPDATE_CODES="$work/update-codes"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$BIN/cardwright" >"$work/cardwright.log" 2>&1 &
pids+=($!)

# The id of the visible window whose title matches, waiting for it to appear.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1; then echo "$id"; return; fi
    sleep 0.1
  done
  echo "screenshots: no window '$1' appeared" >&2
  cat "$work/cardwright.log" >&2
  exit 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep "${4:-0.6}"; }
shot() {
  # Without the date chunks a window that did not change gives the same file again.
  xwd -id "$1" -silent | convert xwd:- -define png:exclude-chunks=date,time "$OUT/$2.png"
  echo "$OUT/$2.png"
}
# Report windows open where the main window is (there is no window manager): move them beside it.
aside() { xdotool windowmove "$1" 650 0; sleep 0.3; }
close_window() { xdotool windowfocus "$1"; sleep 0.2; xdotool key Escape; sleep 0.5; }
# Types a path into the file dialog that is open and accepts it.
choose_file() {
  local dialog
  dialog=$(window "$1")
  xdotool windowfocus "$dialog"
  sleep 0.3
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 1
}

main=$(window "Cardwright     v")
next() { click "$main" 567 509 1; }
prev() { click "$main" 440 509 0.8; }
home() { for _ in 1 2 3 4 5 6 7 8 9 10; do click "$main" 440 509 0.4; done; sleep 0.5; }
option() { click "$main" 57 $((143 + 37 * $1 + ($1 + 1) / 2)) 0.3; } # the function buttons of page 1
sleep 2

# Page 0: the programmer and the card it holds.
shot "$main" 01-programmer
next
shot "$main" 02-functions

# Format for log data, on a blank card.
change_card "$work/blank.card"
next
option 0
next
shot "$main" 03-format-log
home

# Upload the log card and open its reports.
change_card "$work/log.card"
next
option 1
next
click "$main" 150 186 5
log=$(window "TK Log Data records")
aside "$log"
shot "$main" 04-upload
shot "$log" 05-log-records
click "$log" 250 444 1
select=$(window "Select Data")
aside "$select"
shot "$select" 06-select-data
click "$select" 52 260 2
transactions=$(window "^Transaction Data .* all validators$")
xdotool windowmove "$transactions" 650 500
sleep 0.3
shot "$transactions" 07-transactions
close_window "$transactions"
# Calibration Data for the second validator (a chart is one validator's: no "Show All" row); its title
# names the validator.
click "$log" 100 444 1
select=$(window "Select Data")
click "$select" 52 77 0.4
click "$select" 52 260 2
graph=$(window "^Sensor calibration Data .* validator [0-9]+$")
xdotool windowmove "$graph" 0 0
sleep 0.3
click "$graph" 60 65 1 # Right IR Rear: reading, target and gain lie apart
shot "$graph" 08-calibration-graph
close_window "$graph"
# A double click on a credit record (row 1) opens its note data; with "Overlay Graphs" ticked a second
# credit (row 8) is drawn over it in another colour.
xdotool mousemove --window "$log" 450 63 click --repeat 2 --delay 100 1
note=$(window "^Note data .* record 1: CASH_CREDIT_TRANSACTION 50 EUR$")
# It opens beside the list, as narrow as the room there; shown here at the size it is drawn at.
xdotool windowmove "$note" 0 0
xdotool windowsize "$note" 841 816
sleep 0.3
click "$note" 167 784 0.3 # Overlay Graphs
xdotool mousemove --window "$log" 450 161 click --repeat 2 --delay 100 1
sleep 1
shot "$note" 09-note-data
close_window "$note"
click "$log" 756 444 0.5 # Exit
home

# A statistics card: the same upload, its own report.
change_card "$work/stats.card"
shot "$main" 10-stats-card
next
option 1
next
click "$main" 150 166 5
serials=$(window "Select serial number")
aside "$serials"
shot "$serials" 11-stats-serials
xdotool mousemove --window "$serials" 80 49 click --repeat 2 --delay 100 1
results=$(window "Card Record results")
xdotool windowmove "$results" 650 420
sleep 0.5
shot "$results" 12-stats-results
close_window "$results"
click "$serials" 456 344 0.5 # Exit
home

# A packet-log card.
change_card "$work/packet.card"
next
option 1
next
click "$main" 150 188 5
packetlog=$(window "Serial comunications log")
aside "$packetlog"
sleep 1 # the text fills in from a thread of its own
shot "$packetlog" 13-packet-log
click "$packetlog" 771 540 0.5 # Exit
home

# A dataset update card: load the dataset file, then the note tree, interfaces, bezel and the write page.
change_card "$work/blank.card"
next
option 1 # a blank card has no upload function: the list starts with the formats
next
click "$main" 150 120 1
choose_file "Select a TK480 dataset" "$work/EUR24001.bv1"
shot "$main" 14-dataset-loaded
next
shot "$main" 15-note-tree
next
shot "$main" 16-interfaces
next
shot "$main" 17-bezel
next
shot "$main" 18-update-card
home

# An option update card: its page.
next
option 2
next
shot "$main" 19-option-card
home

# An SD update file, from page 0.
click "$main" 150 346 1
shot "$main" 20-sd-update
home

# The record library: two later and fuller uploads of the log card beside the first, then the history of
# a validator from page 0.
for records in 260 320; do
  "$BIN/cardmaker" log --out "$work/log$records.card" --records "$records" --validators 3 >/dev/null
  change_card "$work/log$records.card"
  next
  option 1
  next
  click "$main" 150 186 5
  log=$(window "TK Log Data records")
  click "$log" 756 444 0.5 # Exit
  home
done
click "$main" 150 393 2 # Validator history
history=$(window "^Validator history")
xdotool windowmove "$history" 0 0
sleep 0.5
shot "$history" 21-validator-history
close_window "$history"
