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

// "3, 7, 12": bar numbers each once, the first dozen, then "…".
std::string barList(const std::vector<int>& bars);

// The decimal number at the start of the text (at most nine digits), if any.
std::optional<int> leadingNumber(std::string_view text);

// The length of the whole UTF-8 sequence that starts at s[i] (1 for ASCII),
// or 0 when the bytes there are no whole sequence.
size_t utf8SequenceAt(std::string_view s, size_t i);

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
