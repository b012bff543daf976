/*
 * Writes the compiled-in starter files into a directory that is missing or empty, creating it and
 * each file's parent directories as needed. Every failure, and a directory that already holds
 * entries, ends the process through the logger before anything is written.
 */
#include "app/init_site.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/list_dir.h"
#include "logger/logger.h"

namespace quorvel::app {

void InitSite(const std::string& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) {
    int error = errno;
    // Only a missing directory gets created; any other stat error, such as a denied permission,
    // ends the run.
    if (error != ENOENT) {
      logger::Eexit(helper::Fail(helper::SysError("stat", dir, error)),
                    "could not use directory '%s'", dir);
    }
    logger::Eexit(helper::MakeDirs(dir, 0755), "could not create directory '%s'", dir);
  } else if (!S_ISDIR(info.st_mode)) {
    logger::Exit("'%s' is not a directory", dir);
  } else {
    std::vector<helper::DirEntry> entries;
    logger::Eexit(helper::ListDir(dir, entries), "could not read directory '%s'", dir);
    // Never mix the starter files into a project, or overwrite one.
    if (!entries.empty()) {
      logger::Exit("directory '%s' is not empty: -init writes only into a new or empty directory",
                   dir);
    }
  }

  // The directory was empty, so every parent below it is one made here, not a link.
  for (const StarterFile& file : kStarterFiles) {
    std::string path = dir + "/" + std::string(file.path);
    // rfind always finds at least the slash added after dir, so the parent is dir itself or a
    // directory below it: "a/b.txt" gives dir + "/a".
    std::string parent = path.substr(0, path.rfind('/'));
    logger::Eexit(helper::MakeDirs(parent, 0755), "could not create directory '%s'", parent);
    logger::Eexit(helper::WriteFile(path, file.content, 0644), "could not write file '%s'", path);
    logger::I("wrote %s", path);
  }
  logger::N(
      "starter site written to '%s'; build it with: quorvel -in %s -out %s/html -create "
      "(add -serve to preview it in a browser)",
      dir, dir, dir);
}

}  // namespace quorvel::app
