#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kov::charts {

// The compressed MusicXML file (.mxl) is a zip archive whose
// META-INF/container.xml names the score inside it.

// A zip archive starts with a local file header.
bool looksLikeZip(std::string_view bytes);

// Takes the score out of an .mxl archive held in memory. No entry is read
// past `maxEntryBytes` uncompressed, whatever its header claims, so a zip
// bomb stops there. Returns false with `message` set.
bool extractMxlScore(std::string_view archive, size_t maxEntryBytes, std::string& score,
                     std::string& message);

// Packs a score as an .mxl archive: the stored "mimetype" entry first, the
// container, then the score. The entries carry a fixed date so the same
// score gives the same bytes.
bool packMxlScore(std::string_view score, std::string& archive, std::string& message);

}  // namespace kov::charts
