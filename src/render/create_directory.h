// Output directories: the one place they are made, for -create at start-up and for every
// node of the content tree. Main thread only; failures are answered, with the documented
// message and status, which differ between the two callers.
#pragma once

#include <string>

#include "helper/result.h"

namespace quorvel::render {

// Makes `path` with its missing parents (0755 before the mask) unless it is a directory.
//
// For a node (`at_start_up` false), a final error: a failed query aborts (status 2), a failed
// creation or a path that is no directory ends the run (status 1). Below the output directory
// a symbolic link in the way is replaced by a directory, so that no page is written through a
// link left there by an earlier run or copied from the content; the output directory itself
// may be a link, as the user chose it. `output_dir` is the run's output directory.
//
// For -create (`at_start_up` true): only a query that says "does not exist" leads to
// creating; anything else is left to the check that follows. A failed creation answers the
// system's error, which the caller reports alone (the logger's own abort, status 2).
helper::Status CreateDirectory(const std::string& path, const std::string& output_dir,
                               bool at_start_up = false);

}  // namespace quorvel::render
