// The error text of a failed status, or nothing: lets a test print an error and compare it.
#pragma once

#include <optional>
#include <string>

#include "helper/result.h"

namespace quorvel::testing {

inline std::optional<std::string> ErrorOf(const helper::Status& status) {
  if (status) return std::nullopt;
  return status.error().message;
}

}  // namespace quorvel::testing
