#include "platform/catalogue.h"

#include <atomic>

namespace kov::platform {
namespace {

std::atomic<CatalogueLookup> installed{nullptr};

}  // namespace

void installCatalogue(CatalogueLookup lookup) {
  installed.store(lookup);
}

std::string translate(const char* context, const char* source) {
  if (const CatalogueLookup lookup = installed.load()) {
    std::string text = lookup(context, source);
    if (!text.empty()) return text;
  }
  return source;
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace kov::platform
