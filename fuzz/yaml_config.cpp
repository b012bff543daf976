// A config.yml on any text: decoded as the site's and as a directory's configuration, the
// latter merged over the defaults and written out as the debug dump does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/dump.h"
#include "config/global_config.h"
#include "config/merge.h"
#include "config/path_config.h"
#include "config/records.h"
#include "config/yaml_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  config::GlobalConfig global;
  (void)config::DecodeGlobalConfig(text, global);
  config::PathConfig path;
  if (!config::DecodePathConfig(text, path)) return 0;
  config::Merge(path, config::DefaultPathConfig());
  config::Dump(config::ToValue(path));
  return 0;
}
