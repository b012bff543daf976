/*
 * Reads the project configuration file into a GlobalConfig, adding the file name to read and
 * decode errors.
 */
#include "config/global_config.h"

#include "config/yaml_decode.h"
#include "helper/file_io.h"

namespace quorvel::config {

helper::Status GlobalConfig::ReadFromFile(const std::string& filename,
                                          std::vector<NearMissKey>* near_misses) {
  auto text = helper::ReadFile(filename);
  if (!text) return base::InFile(text.error(), filename);
  // Decoding into a temporary leaves *this unchanged when reading or decoding fails.
  GlobalConfig decoded;
  if (auto status = DecodeGlobalConfig(text.value(), decoded, near_misses); !status) {
    return base::InFile(status.error(), filename);
  }
  *this = std::move(decoded);
  return {};
}

}  // namespace quorvel::config
