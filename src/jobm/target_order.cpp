/*
 * Hands out tickets per target under one mutex; workers sleep on a shared condition until the
 * target's serving count reaches their ticket, and each release advances it.
 */
#include "jobm/target_order.h"

namespace quorvel::jobm {

uint64_t TargetOrder::Draw(const std::string& target) {
  std::lock_guard lock(mutex_);
  return turns_[target].drawn++;
}

void TargetOrder::Acquire(const std::string& target, uint64_t ticket) {
  std::unique_lock lock(mutex_);
  turn_changed_.wait(lock, [&] { return turns_[target].serving == ticket; });
}

void TargetOrder::Release(const std::string& target) {
  {
    std::lock_guard lock(mutex_);
    auto it = turns_.find(target);
    // Once the last drawn ticket is done, serving equals drawn, so the entry is erased and a later
    // Draw starts again from ticket 0.
    if (++it->second.serving == it->second.drawn) turns_.erase(it);
  }
  turn_changed_.notify_all();
}

}  // namespace quorvel::jobm
