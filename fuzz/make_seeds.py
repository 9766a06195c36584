#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/data/fuzz/<target>/.

The seeds are a few valid songs and banks (the factory bank data/rhythmp, the
song fixture of the song tests, the example songs in data/examples when there
are any) and small hand-made broken files, each one damaged in a single way a
reader has to meet. Run it again after changing it; the fuzzers only ever read
copies of these folders.

Usage: fuzz/make_seeds.py
"""

import io
import pathlib
import struct
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "tests" / "data" / "fuzz"
SEPARATOR = b"\r\n--rhythmp--\r\n"


def pf(v):
    """A number as the files print it: blank, digits, blank (minus for the first blank)."""
    return (f"-{-v} " if v < 0 else f" {v} ").encode()


def song(title="Seed", count_mode=0, instrument=0, pattern=1, tempo=14, relative=0, key=0,
         cells=None, markers=(8, 0, 0, 1, 8, 2), cell_lines=288):
    cells = dict(cells or {})
    out = title.encode("cp932") + b"," + str(count_mode).encode() + b"\r\n"
    out += b",".join(pf(v) for v in (instrument, pattern, tempo)) + b"\r\n"
    out += b",".join(pf(v) for v in (relative, key)) + b"\r\n"
    for i in range(cell_lines):
        out += b",".join(pf(v) for v in cells.get(i, (0,) * 8)) + b"\r\n"
    out += ",".join(str(m) for m in markers).encode() + b"\r\n"
    return out


def bank(patterns=None, records=40):
    """patterns: {slot: (name, steps[96], flags word)}; other slots are free."""
    patterns = patterns or {}
    out = b""
    for s in range(records):
        name, steps, flags = patterns.get(s, ("", [0] * 96, 0))
        out += name.encode("cp932") + b"\r\n"
        out += b"".join(pf(v) + b"," for v in steps) + pf(flags) + b"\r\n"
    return out


def every_beat(velocity=100):
    return [velocity if i % 12 == 0 else 0 for i in range(96)]


C, F, G7 = (1, 0, 0, 0, 0, 0, 0, 0), (6, 0, 0, 0, 0, 0, 0, 0), (8, 0, 0, 1, 0, 0, 0, 0)
BLUES = {0: C, 4: C, 8: C, 12: C, 16: F, 20: F, 24: C, 28: C, 32: G7, 36: F, 40: C, 44: G7}


def write(target, name, data):
    folder = OUT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    factory = (ROOT / "data" / "rhythmp").read_bytes()
    fixture = (ROOT / "tests" / "data" / "song" / "blues.kov").read_bytes()
    examples = sorted((ROOT / "data" / "examples").glob("*.kov"))

    # .kov reader
    songs = {
        "blues_fixture.kov": fixture,
        "valid_small.kov": song(cells=BLUES, markers=(12, 0, 0, 1, 12, 3)),
        "valid_relative_tensions.kov": song(
            title="相対 テスト", count_mode=1, relative=1, key=7, pattern=3,
            cells={0: (8, 1, 1, 2, 1, 2, 2, 12), 1: (3, 3, 0, 0, 0, 0, 0, 5), 2: (12, 4, 0, 0, 0, 0, 0, 0)},
            markers=(16, 4, 4, 1, 16, 2)),
        "title_with_commas.kov": song(title="A, B"),
        "title_only.kov": b"Song\r\n",
        "empty.kov": b"",
        "short_287_cells.kov": song(cell_lines=287),
        "not_a_number.kov": song().replace(b" 14 ", b" x4 ", 1),
        "overflow_field.kov": song().replace(b" 14 ", b" 99999 ", 1),
        "cell_byte_256.kov": song(cells={0: (1, 256, 0, 0, 0, 0, 0, 0)}),
        "tempo_row_off_list.kov": song(tempo=46),
        "markers_off_rules.kov": song(cells=BLUES, markers=(13, -4, 40, 9, 2, 0)),
        "bytes_out_of_range.kov": song(cells={0: (13, 9, 9, 9, 9, 9, 9, 200)}),
        "invalid_cp932_title.kov": b"\x81\x20\xff\x80," + song()[song().index(b",") + 1:],
        "lf_only.kov": song(cells=BLUES).replace(b"\r\n", b"\n"),
        "fields_across_lines.kov": song(cells=BLUES).replace(b",", b"\r\n", 40),
    }
    for i, path in enumerate(examples):
        songs[f"example_{i}_{path.name}"] = path.read_bytes()
    for name, data in songs.items():
        write("song_file", name, data)

    # rhythmp reader
    rest_strike = [110 if i % 24 == 0 else (128 if i % 24 == 12 else 0) for i in range(96)]
    banks = {
        "factory_rhythmp": factory,
        "empty": b"",
        "three_records": bank({1: ("全音符", every_beat(), 1024)}, records=3),
        "step_256": bank({1: ("x", [256] + [0] * 95, 1024)}),
        "flags_overflow": bank({1: ("x", every_beat(), 40000)}),
        "flags_negative": bank({1: ("x", every_beat(), -300)}),
        "flags_all_bits": bank({1: ("x", rest_strike, 12 * 256 + 64 + 128 + 63)}),
        "name_odd_bytes": bank({1: ("x", every_beat(), 1024)}).replace(b"x\r\n", b"\x81\x20\"a,\r\n", 1),
        "forty_one_records": bank({1: ("x", every_beat(), 1024)}, records=41),
        "missing_flags": bank({1: ("x", every_beat(), 1024)}, records=1).rsplit(b",", 1)[0] + b"\r\n",
    }
    for name, data in banks.items():
        write("pattern_file", name, data)

    # ChordSymbol: 8 cell bytes, a flags byte (relative 1, sharps 2, roman 4), a 32-bit key
    chords = {
        "c_major": (C, 0, 0),
        "cm7_9_over_g": ((1, 1, 0, 1, 1, 0, 0, 8), 0, 0),
        "relative_roman": ((5, 2, 1, 2, 3, 2, 2, 1), 1 | 4, 7),
        "relative_letters_sharps": ((2, 3, 0, 0, 0, 0, 0, 7), 1 | 2, 11),
        "out_of_range": ((200, 9, 9, 9, 9, 9, 9, 99), 1, -5),
        "empty_cell": ((0, 0, 0, 0, 0, 0, 0, 0), 0, 0),
    }
    for name, (cell, flags, key) in chords.items():
        write("chord_symbol", name, bytes(cell) + bytes([flags]) + struct.pack("<i", key))

    # BuildPlayOrder: endBar, introBars, endingBars, playFrom, playTo, choruses
    orders = {
        "whole_8_twice": (8, 0, 0, 1, 8, 2),
        "intro_ending": (16, 4, 4, 1, 16, 2),
        "start_in_intro": (16, 4, 4, 5, 16, 2),
        "ending_after_range": (16, 4, 4, 1, 12, 2),
        "three_choruses": (24, 4, 4, 1, 24, 3),
        "longest": (72, 0, 0, 1, 72, 6),
        "off_rules_endless": (8, 0, 0, 5, 2, 6),
        "off_rules_negative": (-3, 9, -40, -7, 300, 32767),
    }
    for name, markers in orders.items():
        write("play_order", name, struct.pack("<6h", *markers))

    # Whole performances: song, separator, bank
    half_ahead = bank({1: ("半拍", rest_strike, 4 * 256 + 128), 2: ("3拍子", every_beat(90), 3 * 256),
                       3: ("count0", every_beat(), 0), 5: ("count48", every_beat(), 48 * 256 + 64)})
    performances = {
        "blues_factory": fixture + SEPARATOR + factory,
        "small_factory": song(cells=BLUES, pattern=5, markers=(12, 0, 0, 1, 12, 2)) + SEPARATOR + factory,
        "half_beat_ahead": song(cells=BLUES, pattern=2, count_mode=1, markers=(16, 4, 4, 5, 16, 2))
        + SEPARATOR + half_ahead,
        "count_zero": song(cells=BLUES, pattern=4, markers=(12, 0, 0, 1, 12, 1)) + SEPARATOR + half_ahead,
        "count_48": song(cells=BLUES, pattern=6, count_mode=1) + SEPARATOR + half_ahead,
        "free_slot": song(cells=BLUES, pattern=30) + SEPARATOR + half_ahead,
        "damaged_bank": song(cells=BLUES, pattern=2) + SEPARATOR + factory[: len(factory) // 3],
        "no_bank": song(cells=BLUES, pattern=2),
        "no_chord_in_range": song(cells={40: C}, markers=(12, 0, 0, 1, 8, 1)) + SEPARATOR + factory,
        "first_chord_in_bar_3": song(cells={8: G7}, markers=(8, 0, 0, 1, 8, 2)) + SEPARATOR + factory,
        "odd_cells": song(cells={0: (13, 9, 9, 9, 9, 9, 9, 200), 4: (12, 4, 0, 0, 0, 0, 0, 1)},
                          relative=1, key=11) + SEPARATOR + factory,
    }
    for name, data in performances.items():
        write("performance", name, data)

    musicxml_seeds()


def musicxml_seeds():
    """Scores: the reader's fixtures, a few small ones for the parts they leave out,
    one packed as .mxl, and a few refusals."""
    fixtures = ROOT / "tests" / "data" / "musicxml"
    for path in sorted(fixtures.glob("*.musicxml")):
        write("musicxml", path.stem, path.read_bytes())

    def partwise(measures, head=""):
        return ('<?xml version="1.0"?><score-partwise>' + head +
                '<part-list><score-part id="P1"/></part-list><part id="P1">' + measures +
                "</part></score-partwise>").encode()

    def harmony(step, kind, extra=""):
        return (f"<harmony><root><root-step>{step}</root-step></root><kind>{kind}</kind>"
                f"{extra}</harmony>")

    rest = "<note><rest/><duration>4</duration></note>"
    degrees = ("<degree><degree-value>9</degree-value><degree-alter>1</degree-alter>"
               "<degree-type>add</degree-type></degree><degree><degree-value>5</degree-value>"
               "<degree-alter>0</degree-alter><degree-type>subtract</degree-type></degree>")
    kinds = "".join(harmony(step, kind) + "<note><rest/><duration>1</duration></note>"
                    for step, kind in (("C", "suspended-second"), ("D", "Tristan"),
                                       ("E", "power"), ("F", "dominant-13th")))
    small = {
        "degrees_bass": partwise('<measure number="1"><attributes><divisions>1</divisions>'
                                 '</attributes>' + harmony("A", "dominant", "<bass><bass-step>"
                                 "C</bass-step><bass-alter>1</bass-alter></bass>" + degrees)
                                 + rest + "</measure>"),
        "kinds_6_8": partwise('<measure number="1"><attributes><divisions>1</divisions><time>'
                              "<beats>6</beats><beat-type>8</beat-type></time></attributes>"
                              + kinds + "</measure>"),
        "numeral": partwise('<measure><attributes><key><fifths>-2</fifths><mode>minor</mode>'
                            "</key></attributes><harmony><numeral><numeral-root>4"
                            "</numeral-root></numeral><kind>minor</kind><inversion>1"
                            "</inversion></harmony>" + rest + "</measure>"),
        "timewise": ('<score-timewise><part-list><score-part id="P1"/></part-list>'
                     '<measure number="1"><part id="P1">' + harmony("G", "major") + rest +
                     "</part></measure></score-timewise>").encode(),
        "entity_bomb": b'<?xml version="1.0"?><!DOCTYPE s [<!ENTITY a "aaaa">'
                       b'<!ENTITY b "&a;&a;&a;&a;">]><score-partwise>&b;</score-partwise>',
        "no_harmony": partwise('<measure number="1">' + rest + "</measure>"),
    }
    for name, data in small.items():
        write("musicxml", name, data)

    # A compressed score: the stored mimetype first, then the container and the score.
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.recordare.musicxml",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml",
                   '<container><rootfiles><rootfile full-path="score.xml"/></rootfiles>'
                   "</container>", compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("score.xml", small["degrees_bass"], compress_type=zipfile.ZIP_DEFLATED)
    write("musicxml", "packed_mxl", packed.getvalue())


if __name__ == "__main__":
    main()
