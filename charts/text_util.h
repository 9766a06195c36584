#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::charts {

// Small text helpers the chart readers and writers share.

std::string lowerAscii(std::string_view text);
std::string_view trim(std::string_view text);

// The lines of a text without their line ends (LF, CR LF or CR), and
// without a leading byte order mark.
std::vector<std::string_view> splitLines(std::string_view text);

// The ending a jump's words name, in lower case ("d.c. al 3rd ending",
// "d.s. al 2nd end."): 3, 2; 0 when they name none ("d.c. al end").
int namedEndingOf(std::string_view lowered);

// "3, 7, 12": bar numbers each once, the first dozen, then "…".
std::string barList(const std::vector<int>& bars);

// The decimal number at the start of the text (at most nine digits), if any.
std::optional<int> leadingNumber(std::string_view text);

// The length of the whole UTF-8 sequence that starts at s[i] (1 for ASCII),
// or 0 when the bytes there are no whole sequence.
size_t utf8SequenceAt(std::string_view s, size_t i);

// Text from a chart made fit for a title, a message or a terminal: broken
// UTF-8 and control characters become "?", and the text ends after
// `maxUnits` UTF-16 units (as a text box counts them), never inside a
// character. `cut` tells whether anything was left off.
std::string cleanText(std::string_view text, size_t maxUnits, bool* cut = nullptr);

// UTF-16 text after its byte-order mark (FF FE little-endian, FE FF
// big-endian) as UTF-8, a broken surrogate as U+FFFD; nullopt for bytes
// with no such mark.
std::optional<std::string> utf8FromUtf16(std::string_view bytes);

// A piece of input as a message quotes it: cleaned, and cut to a length a
// line can show, with "…" where it was cut.
std::string excerpt(std::string_view text);

// %XX escapes; false, with the offset of the broken escape, when a "%" is
// not followed by two hexadecimal digits.
bool percentDecode(std::string_view in, std::string& out, size_t& badAt);
// Every byte but letters, digits and "-_.~" as %XX.
std::string percentEncode(std::string_view text);

// &amp; &lt; &gt; &quot; &#39; &#NN; &#xNN; as found in attribute values.
std::string decodeHtmlReferences(std::string_view text);
// "&", "<", ">" and '"' as &amp; &lt; &gt; &quot; added to out; false, with
// nothing added, for any other character.
bool appendMarkupEscape(char c, std::string& out);
std::string escapeHtml(std::string_view text);

}  // namespace kov::charts
