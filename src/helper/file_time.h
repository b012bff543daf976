// Comparing modification times of files (stat's st_mtim), to the nanosecond.
#pragma once

#include <ctime>

namespace quorvel::helper {

// Whether time `a` lies strictly before time `b`.
inline bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace quorvel::helper
