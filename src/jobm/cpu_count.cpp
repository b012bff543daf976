#include "jobm/cpu_count.h"

#include <sched.h>

#include <cerrno>

namespace quorvel::jobm {

int CountAllowedCpus() {
  // The kernel refuses a mask smaller than its own with EINVAL: grow until it fits.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    size_t size = CPU_ALLOC_SIZE(cpus);
    int count = -1;
    if (sched_getaffinity(0, size, set) == 0) count = CPU_COUNT_S(size, set);
    int err = errno;
    CPU_FREE(set);
    if (count >= 0) return count > 0 ? count : 1;
    if (err != EINVAL) break;
  }
  return 1;
}

}  // namespace quorvel::jobm
