#include "app/build_info.h"

#include <fmt/format.h>

// Written by the build (cmake/build_info.cmake); a value it could not find stays undefined.
#include "app/build_info_values.h"

#ifndef QV_VERSION
#define QV_VERSION "UNKNOWN"
#endif
#ifndef QV_GIT_HASH
#define QV_GIT_HASH "UNKNOWN"
#endif
#ifndef QV_BUILD_TIME
#define QV_BUILD_TIME "UNKNOWN"
#endif

namespace quorvel::app {

const std::string_view Version = QV_VERSION;
const std::string_view GitHash = QV_GIT_HASH;
const std::string_view BuildTime = QV_BUILD_TIME;

std::string VersionText(std::string_view version, std::string_view git_hash,
                        std::string_view build_time) {
  return fmt::format("{:>11}: {}\n{:>11}: {}\n{:>11}: {}\n", "version", version, "git hash",
                     git_hash, "build time", build_time);
}

}  // namespace quorvel::app
