#!/usr/bin/env python3
"""Writes the factory pattern bank data/rhythmp.

Each pattern is two bars of 48 steps, drawn as a string per bar in which every
character covers the same number of steps (48 / its length):

    X Y x y o g   a new note with the strike value 110, 96, 84, 72, 60 or 44
    -             the note before goes on
    .             rest

A bar starting with "-" continues the last note of the second bar, which then
wraps around. The steps come out as the pattern editor writes them: the strike
value on a note's first step, holds (0) on its other steps, rests (128)
elsewhere.

Usage: tools/make_factory_bank.py [OUTPUT]   (default: data/rhythmp)
"""

import pathlib
import sys

STRIKES = {"X": 110, "Y": 96, "x": 84, "y": 72, "o": 60, "g": 44}
HOLD, REST = 0, 128
SLOTS, STEPS = 40, 96

# name, count, halfBeatAhead, bar 1, bar 2
PATTERNS = [
    ("バッキングなし", 4, False, ".", "."),
    ("全音符", 4, False, "X", "X"),
    ("2分音符", 4, False, "Xy", "Xy"),
    ("4分打ち", 4, False, "X--.y--.x--.y--.", "X--.y--.x--.y--."),
    ("8ビート", 4, False, "Y.o.X.o.Y.o.X.o.", "Y.o.X.o.Y.o.X.o."),
    ("16ビート", 4, False, "YgogXgogYgogXgog", "YgogXgogYgoxXgog"),
    ("裏打ち", 4, False, "..X...X...X...X.", "..X...X...X...X."),
    ("ロック", 4, False, "X-x-X-x-X-x-X-x-", "X-x-X-x-X-x-X-X-"),
    ("バラード", 4, False, "Y---y--o", "Y-----y-"),
    # Four to a bar, in triplets: long-short on every beat.
    ("シャッフル", 12, False, "Y-oX-oY-oX-o", "Y-oX-oY-oX-o"),
    ("スローロック", 12, False, "XooYooXooYoo", "XooYooXooYoo"),
    # Swing comping on the triplet grid (Charleston): the stroke on the "and"
    # of two takes the chord of beat three.
    ("4ビート", 4, True, "Y....x--....", "Y....x--...."),
    ("ワルツ", 3, False, "X-y.y.", "X-y.y."),
    ("6/8", 6, False, "XooYoo", "XooYoo"),
    ("ボサノバ", 4, True, "X----.y----.y--.", "....x----.x-----"),
    # Samba in two; the last stroke of each bar anticipates the next chord.
    ("サンバ", 2, True, "X.yx.y.x", ".xy.x.yX"),
    ("レゲエ", 4, False, "....X.......X...", "....X.......X.x."),
    # The chord on the "and" of four is tied over every bar line.
    ("8ビート(食い)", 4, True, "--x-X-x-Y-x-X-X-", "--x-X-x-Y-x-X-X-"),
]


def bar_steps(text):
    if 48 % len(text):
        raise ValueError(f"{text!r}: {len(text)} does not divide 48")
    width = 48 // len(text)
    steps = []
    for ch in text:
        if ch in STRIKES:
            steps += [STRIKES[ch]] + [HOLD] * (width - 1)
        elif ch == "-":
            steps += [HOLD] * width
        elif ch == ".":
            steps += [REST] * width
        else:
            raise ValueError(f"{text!r}: unknown character {ch!r}")
    return steps


def pattern_steps(name, bar1, bar2):
    steps = bar_steps(bar1) + bar_steps(bar2)
    wraps = bar1.startswith("-")
    if wraps and steps[-1] == REST:
        raise ValueError(f"{name}: bar 1 continues a note that is not there")
    # Every note at most 48 steps, as the editor draws them; holds only after a note.
    start = next(i for i, v in enumerate(steps) if v not in (HOLD, REST))
    length = 0
    for k in range(STEPS + 1):
        v = REST if k == STEPS else steps[(start + k) % STEPS]
        if v == HOLD:
            if length == 0:
                raise ValueError(f"{name}: hold without a note")
            length += 1
        else:
            if length > 48:
                raise ValueError(f"{name}: a note of {length} steps")
            length = 1 if v != REST else 0
    return steps, wraps


def record(name, steps, count, wraps, half):
    flags = count * 256 + (64 if wraps else 0) + (128 if half else 0)
    numbers = "".join(f" {v} ," for v in steps) + f" {flags} "
    return name.encode("cp932") + b"\r\n" + numbers.encode("ascii") + b"\r\n"


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "data/rhythmp")
    data = b""
    for name, count, half, bar1, bar2 in PATTERNS:
        if name == "バッキングなし":
            steps, wraps = [REST] * STEPS, False
        else:
            steps, wraps = pattern_steps(name, bar1, bar2)
        data += record(name, steps, count, wraps, half)
    # Free slots: an untouched grid (all rests), counting four.
    for _ in range(SLOTS - len(PATTERNS)):
        data += record("", [REST] * STEPS, 4, False, False)
    out.write_bytes(data)


if __name__ == "__main__":
    main()
