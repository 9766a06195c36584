#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "platform/catalogue.h"

namespace kov::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file, the song or the synthesizer failed
inline constexpr int kExitUsage = 2;    // the arguments are not usable

inline constexpr const char* kNoChordMessage =
    KOV_TR_NOOP("kov-render", "コード情報がありません中止します");

// kov-render says everything through platform::translate("kov-render", "...")
// with the Japanese text, filling values in with platform::fillIn; the
// English catalogue (gui_support/kov_en.ts) holds the English. Outputs such
// as the chart text are files and stay as they are in every language.

// The whole of kov-render: `args` are the arguments after the program name;
// the chart goes to `out`, usage errors and failures to `err`. Returns the
// exit status. A failed export leaves no output file behind.
int kovRenderMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kov::cli
