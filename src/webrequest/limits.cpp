/*
 * Keeps the process-wide caps in two atomics that start at the Limits defaults, converts MiB
 * settings to bytes and formats sizes for messages; SetLimits stores the two fields one after the
 * other.
 */
#include "webrequest/limits.h"

#include <atomic>

namespace quorvel::webrequest {
namespace {

std::atomic<std::int64_t> json_limit{Limits{}.json_bytes};
std::atomic<std::int64_t> image_limit{Limits{}.image_bytes};

std::int64_t FromMiB(std::int64_t mib, std::int64_t fallback) {
  if (mib < 1) return fallback;
  // Saturates instead of overflowing: 64 gives 67108864 bytes, and anything above INT64_MAX / kMiB
  // gives INT64_MAX.
  return mib > INT64_MAX / kMiB ? INT64_MAX : mib * kMiB;
}

}  // namespace

Limits LimitsFromMiB(std::int64_t json_mib, std::int64_t image_mib) {
  const Limits defaults;
  return Limits{FromMiB(json_mib, defaults.json_bytes), FromMiB(image_mib, defaults.image_bytes)};
}

void SetLimits(const Limits& limits) {
  json_limit.store(limits.json_bytes);
  image_limit.store(limits.image_bytes);
}

Limits GetLimits() {
  return Limits{json_limit.load(), image_limit.load()};
}

std::string SizeText(std::int64_t bytes) {
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace quorvel::webrequest
