#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "charts/lead_sheet.h"

namespace kov::charts {

// A playlist holds at most this many songs; the rest are left out, and said so.
inline constexpr size_t kMaxPlaylistSongs = 4096;

// True when the bytes hold an irealb:// or irealbook:// link.
bool looksLikeIReal(std::string_view bytes);

// Reads iReal Pro links: one link, or a text or HTML file holding links
// (the app's export). irealb:// links carry songs separated by "===", the
// last part being the playlist's name, each "title=composer==style=key==
// music=comp style=tempo=repeats" with the music scrambled in blocks of 50
// characters; the older irealbook:// links carry "title=composer=style=key=
// n=music" six fields a song, unscrambled.
// With a sink, each song goes to it as soon as it is read, numbered as the
// warnings number it, and `songs` stays empty.
ReadResult readIReal(std::string_view bytes, const SongSink& sink = {});

// The music string of an irealb:// song after its "1r34LbKcu7" prefix, put
// back in order. The scrambling swaps characters symmetrically inside each
// full block of 50, so the same function scrambles.
std::string unscrambleIRealMusic(std::string_view music);

// An irealbook:// link for the songs, with the playlist's name when there
// is more than one song. The tempo goes into a comment of the first bar,
// as the link has no field for it.
std::string writeIRealBookLink(const std::vector<LeadSheet>& songs, std::string_view playlistName,
                               Warnings& warnings);
// An HTML page holding that link.
std::string writeIRealHtml(const std::vector<LeadSheet>& songs, std::string_view playlistName,
                           Warnings& warnings);

}  // namespace kov::charts
