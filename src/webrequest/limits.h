// Caps on what one remote response may bring in: a server that sends without end, or a
// document that decodes into far more memory than it took on the wire, must end the run
// with a message naming the URL, not exhaust the machine.
//
// Set once by the entry point from config.yml before the first request; read by any thread.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::webrequest {

constexpr std::int64_t kMiB = 1024 * 1024;

struct Limits {
  std::int64_t json_bytes = 64 * kMiB;    // body of a JSON document
  std::int64_t image_bytes = 256 * kMiB;  // body of an image
};

// How much memory a decoded JSON document may take, for its body cap: room for the
// documents of a content API (maps of short texts take about six times their text).
constexpr std::int64_t DecodedJSONBudget(std::int64_t json_bytes) {
  return json_bytes > INT64_MAX / 8 ? INT64_MAX : json_bytes * 8;
}

// From the settings in MiB; a value below 1 keeps the default.
Limits LimitsFromMiB(std::int64_t json_mib, std::int64_t image_mib);

void SetLimits(const Limits& limits);
Limits GetLimits();

// "64 MiB", or "1500 bytes" for a size that is no whole number of MiB.
std::string SizeText(std::int64_t bytes);

}  // namespace quorvel::webrequest
