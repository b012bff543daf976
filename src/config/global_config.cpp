#include "config/global_config.h"

#include "config/yaml_decode.h"
#include "helper/file_io.h"

namespace quorvel::config {

GlobalConfig Config;

helper::Status GlobalConfig::ReadFromFile(const std::string& filename,
                                          std::vector<NearMissKey>* near_misses) {
  auto text = helper::ReadFile(filename);
  if (!text) return text.error();
  GlobalConfig decoded;
  if (auto status = DecodeGlobalConfig(text.value(), decoded, near_misses); !status) return status;
  *this = std::move(decoded);
  return {};
}

}  // namespace quorvel::config
