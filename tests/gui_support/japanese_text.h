#pragma once

#include <QString>

namespace kov::test {

// Kana (full and half width), CJK ideographs, Japanese punctuation and the
// full-width forms: what an English interface must not show outside the
// user's own data.
inline bool isJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // punctuation, hiragana, katakana
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) ||  // ideographs
         (c >= 0xFF00 && c <= 0xFFEF);    // full-width forms, half-width katakana
}

inline bool hasJapanese(const QString& text) {
  for (char32_t c : text.toUcs4()) {
    if (isJapanese(c)) return true;
  }
  return false;
}

}  // namespace kov::test
