#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The texts the program shows are written in Japanese, its source language.
// KOV_TR_NOOP marks such a text for the translation catalogue where it is
// defined (the catalogue tools read it as QT_TRANSLATE_NOOP) and leaves the
// text itself unchanged, so the core needs no toolkit.
#define KOV_TR_NOOP(context, text) text

namespace kov::platform {

// Looks up the text the user reads for a Japanese source text; returns an
// empty string where the catalogue has none.
using CatalogueLookup = std::string (*)(const char* context, const char* source);

// Installed once at start-up by a program that offers another language;
// nullptr (the default) shows the Japanese texts.
void installCatalogue(CatalogueLookup lookup);

// The installed translation of source, or source itself.
std::string translate(const char* context, const char* source);

// Puts args[0] where pattern says %1, args[1] where it says %2, and so on, so
// a translation may move the values within its sentence.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace kov::platform
