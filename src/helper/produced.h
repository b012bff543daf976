// The output files a run produces, told as they are produced: written, copied, or left in
// place because they already held what the run would write. A build of -serve hands them
// to the server, which removes what an earlier build produced and a later one no longer
// does (a deleted page, a companion no longer configured).
//
// The observer is set once at start-up, before any thread runs, and then called from any
// thread that produces a file; without one, noting costs a test.
#pragma once

#include <string>

namespace quorvel::helper {

using ProducedObserver = void (*)(const std::string& path);

void SetProducedObserver(ProducedObserver observer);

// `path` (a file, a link or a directory) is part of the run's output.
void NoteProduced(const std::string& path);

}  // namespace quorvel::helper
