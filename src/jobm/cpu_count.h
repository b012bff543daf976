// How many processors the calling thread may run on.
#pragma once

namespace quorvel::jobm {

// The processors in the calling thread's CPU affinity mask (at least 1), so that
// `taskset -c 0 quorvel ...` gets exactly one worker.
int CountAllowedCpus();

}  // namespace quorvel::jobm
