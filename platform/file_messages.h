#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace kov::platform {

// The file operations whose failures a user reads about. Each says it in
// its own words; file_messages.cpp holds all of them in one table.
enum class FileOperation {
  kLoadSong,         // a song read into the window or into kov-render
  kSaveSong,         // a song saved from the window
  kLoadPatternBank,  // rhythmp read at start-up
  kSavePatternBank,  // rhythmp written after a registration or a deletion
  kReadPatterns,     // a pattern bank given to kov-render
  kOpenChart,        // a chart file opened in the window
  kReadChart,        // a chart file given to kov-render
  kWriteExport,      // a file kov-render writes
  kEncodeAudio,      // an audio file whose encoder refused the samples
};

// One failure, with what its message may name besides the code.
struct FileFailure {
  FileOperation operation;
  ErrorCode code = kOk;
  std::string_view path = {};    // the file, for the messages that name it
  std::string_view detail = {};  // what a library said, for kEncodeAudio
  size_t limitBytes = 0;         // the most a reader takes, for kFileTooLarge
  // What went wrong, in the user's words, where a message says it after the
  // code; "" gives the code's own description.
  std::string_view description = {};
};

// The text shown for a failure, in the language of the catalogue; the code
// appears in it as its decimal number. kAccessDenied has texts of its own
// where the user is told the file is read-only.
std::string fileFailureMessage(const FileFailure& failure);

}  // namespace kov::platform
