/*
 * Builds and reads the JSON record kept beside a table; both readers find it through
 * descriptor_source_path. The text functions only return a string, and storing it is left to the
 * caller. Reading is lenient: a record that cannot be opened or parsed, or that has another shape,
 * counts as no record. The two readers are independent, so a record holding only "descriptors"
 * still gives names while read_descriptor_source gives nullopt.
 */
#include "common/descriptor_source.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/compound_ids.h"
#include "common/text_fields.h"

namespace velkit {

std::string descriptor_source_path(const std::string& table_path) {
  return data_set_stem(table_path) + ".source.json";
}

std::string descriptor_source_text(const DescriptorSource& source) {
  return descriptor_source_text(std::optional<DescriptorSource>(source), {});
}

std::string descriptor_source_text(const std::optional<DescriptorSource>& source,
                                   const std::vector<DescriptorName>& names) {
  // ordered_json keeps the keys in the order of insertion, where plain json would sort them. With
  // neither a source nor names the text is "{}" and a newline.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (source) {
    json["calculator"] = source->calculator;
    json["rdkit_version"] = source->rdkit_version;
    json["standardising"] = source->standardising;
  }
  if (!names.empty()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // dump() throws on a string that is not valid UTF-8, so header text is converted first.
    for (const DescriptorName& name : names)
      list.push_back({{"name", as_utf8(name.name)}, {"source_name", as_utf8(name.source_name)}});
    json["descriptors"] = list;
  }
  return json.dump(2) + "\n";
}

std::map<std::string, std::string> read_source_names(const std::string& table_path) {
  std::map<std::string, std::string> names;
  std::ifstream in(descriptor_source_path(table_path));
  if (!in) return names;
  // Without exceptions a parse failure gives a discarded value, which is not an object, so the
  // next test covers malformed text too.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return names;
  const auto list = json.find("descriptors");
  if (list == json.end() || !list->is_array()) return names;
  for (const nlohmann::json& item : *list) {
    if (!item.is_object()) continue;
    const auto name = item.find("name");
    const auto source_name = item.find("source_name");
    if (name == item.end() || source_name == item.end() || !name->is_string() ||
        !source_name->is_string())
      continue;
    // Of two items with the same name the later one wins.
    names[name->get<std::string>()] = source_name->get<std::string>();
  }
  return names;
}

std::optional<DescriptorSource> read_descriptor_source(const std::string& table_path) {
  std::ifstream in(descriptor_source_path(table_path));
  if (!in) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  DescriptorSource source;
  // All three strings are required: one that is missing or not a string makes the whole source
  // nullopt.
  for (auto [field, key] : {std::pair{&source.calculator, "calculator"},
                            std::pair{&source.rdkit_version, "rdkit_version"},
                            std::pair{&source.standardising, "standardising"}}) {
    const auto at = json.find(key);
    if (at == json.end() || !at->is_string()) return std::nullopt;
    *field = at->get<std::string>();
  }
  return source;
}

}  // namespace velkit
