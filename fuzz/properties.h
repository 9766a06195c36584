#pragma once

#include <string>
#include <string_view>

namespace kov::fuzz {

// Each check feeds one input to the code under test and returns what broke,
// or an empty string when every property holds. The libFuzzer targets abort
// on a non-empty answer; the replay test runs the seed corpora and the
// regression fixtures through the same checks in the ordinary builds.

// The .kov reader: any bytes give one of the reader's error codes or a song;
// an accepted song written back reads as the same song, and writing that
// again gives the same bytes.
std::string checkSongFile(std::string_view input);

// The rhythmp reader: a failure leaves the slots after the one being read
// empty; an accepted bank written back reads as the same bank.
std::string checkPatternFile(std::string_view input);

// ChordSymbol over a cell (first 8 bytes) and a notation (a flags byte, then
// the key as 4 bytes): never empty, never a blank, "?" only for fields
// outside their lists.
std::string checkChordSymbol(std::string_view input);

// BuildPlayOrder over six 16-bit markers in file order (12 bytes, little
// endian): an end mark within the 1025 entries and only bars of the chart or
// count bars before it; markers that keep the rules end within 434 entries.
std::string checkPlayOrder(std::string_view input);

// A whole offline performance: a song file, kBankSeparator, a bank file. The
// song is played only if the reader accepts it; the bank is used as far as
// it was read, as the program does after a damaged bank. Every tick of the
// transport runs with no clock, under a cap; the MIDI words, the play order,
// the sounding chord and the window notifications are checked throughout.
std::string checkPerformance(std::string_view input);

// The MusicXML reader: any bytes give an error and no song, or one song whose
// chords stand in order inside their bars; that song written as MusicXML and
// as .mxl reads back as the same song, without a warning.
std::string checkMusicXml(std::string_view input);

// The chart readers (iReal Pro links, ChordPro, plain text): any bytes give
// an error and no song, or songs whose chords stand in order in their bars;
// every fitted song keeps the marker rules and the entry lists; the first
// one written back in its format, when nothing was lost, reads back as the
// same chart, END, tempo row and key.
std::string checkIReal(std::string_view input);
std::string checkChordPro(std::string_view input);
std::string checkPlainText(std::string_view input);

// The chord name reader: no chord, or a cell inside the entry lists whose
// name in either spelling reads back to it.
std::string checkChordName(std::string_view input);

inline constexpr std::string_view kBankSeparator = "\r\n--rhythmp--\r\n";

}  // namespace kov::fuzz
