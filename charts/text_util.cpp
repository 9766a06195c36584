#include "charts/text_util.h"

#include <array>

namespace kov::charts {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::optional<int> leadingNumber(std::string_view text) {
  text = trim(text);
  int value = 0;
  size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool percentDecode(std::string_view in, std::string& out, size_t& badAt) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    const int high = i + 1 < in.size() ? hexDigit(in[i + 1]) : -1;
    const int low = i + 2 < in.size() ? hexDigit(in[i + 2]) : -1;
    if (high < 0 || low < 0) {
      badAt = i;
      return false;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string decodeHtmlReferences(std::string_view text) {
  struct Named {
    std::string_view name;
    char value;
  };
  static constexpr std::array<Named, 5> kNamed = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    bool done = false;
    for (const auto& named : kNamed) {
      if (text.substr(i).starts_with(named.name)) {
        out += named.value;
        i += named.name.size();
        done = true;
        break;
      }
    }
    if (done) continue;
    if (text.substr(i).starts_with("&#")) {
      const size_t semi = text.find(';', i);
      if (semi != std::string_view::npos && semi - i <= 8) {
        const std::string_view digits = text.substr(i + 2, semi - i - 2);
        int value = 0;
        bool ok = !digits.empty();
        if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
          ok = digits.size() > 1;
          for (char c : digits.substr(1)) {
            const int d = hexDigit(c);
            ok = ok && d >= 0;
            value = value * 16 + (d < 0 ? 0 : d);
          }
        } else {
          for (char c : digits) {
            ok = ok && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
          }
        }
        if (ok && value > 0 && value < 128) {
          out += static_cast<char>(value);
          i = semi + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::string cleanText(std::string_view text, size_t maxUnits, bool* cut) {
  std::string out;
  size_t units = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = utf8SequenceAt(text, i);
    const bool ok = n != 0 && (n > 1 || c >= 0x20) && c != 0x7F &&
                    !(n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    const size_t width = n == 4 ? 2 : 1;  // a surrogate pair past the BMP
    if (units + width > maxUnits) break;
    units += width;
    if (ok) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  if (cut != nullptr) *cut = i < text.size();
  return out;
}

std::optional<std::string> utf8FromUtf16(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return std::nullopt;
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return little ? static_cast<uint32_t>(a | b << 8) : static_cast<uint32_t>(a << 8 | b);
  };
  std::string out;
  out.reserve(bytes.size());
  auto append = [&out](uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        append(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return out;
}

std::string excerpt(std::string_view text) {
  constexpr size_t kExcerptUnits = 60;
  bool cut = false;
  std::string out = cleanText(text, kExcerptUnits, &cut);
  return cut ? out + "…" : out;
}

bool appendMarkupEscape(char c, std::string& out) {
  switch (c) {
    case '&':
      out += "&amp;";
      return true;
    case '<':
      out += "&lt;";
      return true;
    case '>':
      out += "&gt;";
      return true;
    case '"':
      out += "&quot;";
      return true;
    default:
      return false;
  }
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!appendMarkupEscape(c, out)) out += c;
  }
  return out;
}

std::string barList(const std::vector<int>& bars) {
  std::string text;
  int shown = 0;
  for (size_t k = 0; k < bars.size(); ++k) {
    if (k > 0 && bars[k] == bars[k - 1]) continue;
    if (shown == 12) return text + ", …";
    if (shown > 0) text += ", ";
    text += std::to_string(bars[k]);
    ++shown;
  }
  return text;
}

int namedEndingOf(std::string_view lowered) {
  const size_t al = lowered.find(" al ");
  // "ending", or "end." as charts shorten it.
  if (al == std::string_view::npos || lowered.find("end", al) == std::string_view::npos) {
    return 0;
  }
  for (size_t i = al + 4; i < lowered.size(); ++i) {
    if (lowered[i] >= '1' && lowered[i] <= '9') return lowered[i] - '0';
    if (lowered[i] != ' ') break;
  }
  return 0;
}

}  // namespace kov::charts
