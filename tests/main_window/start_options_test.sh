#!/bin/sh
# The start options of kov, through the program itself with the null port:
# a FILE given is read as the read button reads it, --view names the chart
# in a transposed view and is kept for the next start, a bad --view is
# refused. Pictures of the window tell the views apart.
set -eu
kov=$1
song=$2
bank=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen KOV_MIDI_OUT=null KOV_LANG=en
cp "$song" "$work/song.kov"
cp "$bank" "$work/rhythmp"
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

"$kov" --screenshot empty.png
"$kov" --screenshot concert.png song.kov
cmp -s empty.png concert.png && fail "the song given was not read"
"$kov" --screenshot bb.png --view Bb song.kov
cmp -s concert.png bb.png && fail "--view Bb changed nothing"
# No option now: the view of the last start.
"$kov" --screenshot again.png song.kov
cmp -s bb.png again.png || fail "the view was not kept for the next start"
"$kov" --screenshot back.png --view C song.kov
cmp -s concert.png back.png || fail "--view C did not give concert pitch back"

if "$kov" --screenshot never.png --view H 2>err.txt; then fail "--view H was taken"; fi
grep -q -- "--view H: give one of Bb, Eb, F or C" err.txt || fail "no reason for --view H: $(cat err.txt)"
[ ! -e never.png ] || fail "a refused start wrote a picture"
echo "start options: ok"
