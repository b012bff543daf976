/*
 * Ensures an output directory exists, with two behaviours chosen by `at_start_up`. For a tree node
 * it records the path as produced, clears links on the way below the output directory and replaces
 * a link at the path itself. It reports each failure with the path as its place. At start-up it
 * only creates a missing path and leaves every other judgement to the caller.
 */
#include "render/create_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/produced.h"
#include "helper/result.h"
#include "logger/logger.h"
#include "tree/output_paths.h"

namespace quorvel::render {
namespace {

// The errors of a node's directory name it as their place.
helper::Error CouldNotCreate(const helper::Error& cause, const std::string& path) {
  return base::InFile(helper::FailWith(cause, "could not create output directory '%s'", path),
                      path);
}

}  // namespace

helper::Status CreateDirectory(const std::string& path, const std::string& output_dir,
                               bool at_start_up) {
  if (!at_start_up) {
    logger::D("trying to create output directory: %s", path);
    helper::NoteProduced(path);  // also when it exists: an empty directory is output too
  }
  // Only node directories strictly below the output directory are queried without following links;
  // the output directory itself and the start-up path are queried through any link.
  const bool below_output = !at_start_up && path != output_dir;
  // A deeper directory (from fnRender) may have links on its way too.
  if (below_output) {
    if (auto cleared = tree::ClearWayTo(output_dir, path); !cleared) {
      return CouldNotCreate(cleared.error(), path);
    }
  }
  struct stat st;
  // lstat reports a link at `path` itself, while stat follows it, so a link to a directory passes
  // as a directory.
  int found = below_output ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  int query_error = found == 0 ? 0 : errno;
  if (found == 0 && S_ISLNK(st.st_mode)) {
    if (::unlink(path.c_str()) != 0) {
      return CouldNotCreate(helper::Fail(helper::SysError("remove", path, errno)), path);
    }
    // After the unlink the path counts as missing, so the branch below creates a real directory
    // where the link was.
    found = -1;
    query_error = ENOENT;
  }
  if (found != 0 && query_error == ENOENT) {
    if (at_start_up) {
      logger::D("output directory '%s' does not exist", path);
      logger::D("trying to create output directory: %s", path);
    }
    helper::Status made = helper::MakeDirs(path, 0755);
    if (!made) return at_start_up ? made : CouldNotCreate(made.error(), path);
    logger::I("created output directory: %s", path);
    return {};
  }
  if (!at_start_up && found != 0) {
    return base::InFile(
        helper::Aborting(helper::FailWith(helper::Fail(helper::SysError("stat", path, query_error)),
                                          "unknown error for output directory '%s'", path)),
        path);
  }
  if (!at_start_up && !S_ISDIR(st.st_mode)) {
    return base::InFile(helper::Failf("output directory '%s' is no directory", path), path);
  }
  logger::I("output directory '%s' already exists", path);
  return {};
}

}  // namespace quorvel::render
