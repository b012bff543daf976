#include "config/global_config.h"

#include "config/yaml_decode.h"
#include "helper/file_io.h"

namespace quorvel::config {

GlobalConfig Config;

std::optional<std::string> GlobalConfig::ReadFromFile(const std::string& filename) {
  auto text = helper::ReadFile(filename);
  if (!text) return text.error().message;
  GlobalConfig decoded;
  if (auto err = DecodeGlobalConfig(text.value(), decoded)) return err;
  *this = std::move(decoded);
  return std::nullopt;
}

}  // namespace quorvel::config
