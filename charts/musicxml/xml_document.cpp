#include "charts/musicxml/xml_document.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

std::string trimmed(std::string_view s) {
  const char* ws = " \t\r\n";
  const size_t first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(ws);
  return std::string(s.substr(first, last - first + 1));
}

}  // namespace

bool loadXml(std::string_view bytes, pugi::xml_document& doc, std::string& message) {
  // parse_doctype keeps the declaration as a node so it can be inspected;
  // pugixml itself never reads a DTD nor expands entities it has not built in.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), options);
  if (!result) {
    message =
        platform::fillIn(platform::translate("Charts", "%1バイト目でXMLの形が崩れています: %2"),
                         {std::to_string(result.offset), result.description()});
    return false;
  }
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype &&
        std::string_view(node.value()).find('[') != std::string_view::npos) {
      message =
          platform::translate("Charts", "独自の宣言(エンティティ)を持つ文書型宣言は受け付けません");
      return false;
    }
  }
  return true;
}

std::string childText(const pugi::xml_node& node, const char* name) {
  return trimmed(node.child(name).child_value());
}

}  // namespace kov::charts
