#include "render/create_directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "logger/logger.h"

namespace quorvel::render {

void CreateDirectory(const std::string& path) {
  logger::D("trying to create output directory: %s", path);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      logger::Perr(helper::SysError("stat", path, errno), "unknown error for output directory '%s'",
                   path);
    }
    logger::Eexit(helper::MakeDirs(path, 0755), "could not create output directory '%s'", path);
    logger::I("created output directory: %s", path);
    return;
  }
  if (!S_ISDIR(st.st_mode)) logger::Exit("output directory '%s' is no directory", path);
  logger::I("output directory '%s' already exists", path);
}

}  // namespace quorvel::render
