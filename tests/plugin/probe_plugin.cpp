// A plugin for the loader's tests: its table counts how often the entry was called.
#include <atomic>

#include "probe_api.h"

namespace {

std::atomic<int> entry_calls{0};

int EntryCalls() {
  return entry_calls.load();
}

constexpr ProbeApi kProbe{EntryCalls};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* quorvel_test_probe() {
  entry_calls.fetch_add(1);
  return &kProbe;
}
