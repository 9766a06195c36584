#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace kov::charts {

// Parses XML from bytes. A document type declaration is accepted only as a
// name with its public and system identifiers, which are never fetched; one
// with an internal subset (where entities are declared) is refused, so no
// entity is ever expanded. References to undeclared entities stay as text.
// Returns false with `message` set on a refusal or a syntax error.
bool loadXml(std::string_view bytes, pugi::xml_document& doc, std::string& message);

// The trimmed text of a child element, "" when it is missing.
std::string childText(const pugi::xml_node& node, const char* name);

}  // namespace kov::charts
