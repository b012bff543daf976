// Recursive copy of a file or directory tree into the output.
#pragma once

#include <optional>
#include <string>

namespace quorvel::output {

// Copies `from` to `to`: a file to that path, a directory with everything below it. Missing
// directories on the way are created (0755 before the umask); an existing target directory
// is merged into and existing files are overwritten. Files and directories get the
// permission bits of their source (a directory after its content is copied); symbolic links
// below `from` are recreated with the same target text; `from` itself is followed, since the
// configuration names what is to be copied. Times and ownership are not carried over.
// Stops at the first failure and returns its text.
std::optional<std::string> CopyTree(const std::string& from, const std::string& to);

}  // namespace quorvel::output
