// Whether the output directory and the sources that -serve watches share anything: every
// rebuild swaps the output, which would count as a change to what is watched (rebuilding
// without end), and sources inside the output would be replaced by the staging copy.
//
// Called once before the first build; it only reads the file system.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::serve {

// The first overlap between `out_dir` (a real path) and the watched `trees` (walked as the
// build walks them, links to directories followed) or `files`, as a message naming both;
// nothing when they are apart. Paths are compared by their real paths.
std::optional<std::string> FindOverlap(const std::string& out_dir,
                                       const std::vector<std::string>& trees,
                                       const std::vector<std::string>& files);

}  // namespace quorvel::serve
