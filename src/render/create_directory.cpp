#include "render/create_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/produced.h"
#include "logger/logger.h"
#include "tree/output_paths.h"

namespace quorvel::render {

void CreateDirectory(const std::string& path, const std::string& output_dir, bool at_start_up) {
  if (!at_start_up) {
    logger::D("trying to create output directory: %s", path);
    helper::NoteProduced(path);  // also when it exists: an empty directory is output too
  }
  const bool below_output = !at_start_up && path != output_dir;
  // A deeper directory (from fnRender) may have links on its way too.
  if (below_output) {
    logger::Eexit(tree::ClearWayTo(output_dir, path), "could not create output directory '%s'",
                  path);
  }
  struct stat st;
  int found = below_output ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  int query_error = found == 0 ? 0 : errno;
  if (found == 0 && S_ISLNK(st.st_mode)) {
    if (::unlink(path.c_str()) != 0) {
      logger::Eexit(helper::Fail(helper::SysError("remove", path, errno)),
                    "could not create output directory '%s'", path);
    }
    found = -1;
    query_error = ENOENT;
  }
  if (found != 0 && query_error == ENOENT) {
    if (at_start_up) {
      logger::D("output directory '%s' does not exist", path);
      logger::D("trying to create output directory: %s", path);
    }
    helper::Status made = helper::MakeDirs(path, 0755);
    if (!made && at_start_up) logger::Abort(made.error().message);
    logger::Eexit(made, "could not create output directory '%s'", path);
    logger::I("created output directory: %s", path);
    return;
  }
  if (!at_start_up && found != 0) {
    logger::Perr(helper::Fail(helper::SysError("stat", path, query_error)),
                 "unknown error for output directory '%s'", path);
  }
  if (!at_start_up && !S_ISDIR(st.st_mode))
    logger::Exit("output directory '%s' is no directory", path);
  logger::I("output directory '%s' already exists", path);
}

}  // namespace quorvel::render
