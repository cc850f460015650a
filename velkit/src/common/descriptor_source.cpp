#include "common/descriptor_source.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/compound_ids.h"

namespace velkit {

std::string descriptor_source_path(const std::string& table_path) {
  return data_set_stem(table_path) + ".source.json";
}

std::string descriptor_source_text(const DescriptorSource& source) {
  const nlohmann::json json = {{"calculator", source.calculator},
                               {"rdkit_version", source.rdkit_version},
                               {"standardising", source.standardising}};
  return json.dump(2) + "\n";
}

std::optional<DescriptorSource> read_descriptor_source(const std::string& table_path) {
  std::ifstream in(descriptor_source_path(table_path));
  if (!in) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  DescriptorSource source;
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
