// A request to the -serve file server on any bytes: the first line is the decoded path,
// the second Accept-Encoding, the third If-None-Match, the fourth Range. Served from a
// fixed directory made once under /tmp, beside a secret file that a link inside points
// towards; an answer from outside the served directory, a redirect location with bytes
// that are not percent-encoded, or a part of a file that does not lie inside the file
// stops the run. The Range line also goes to the range reader alone, against sizes taken
// from the path's length.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "helper/path_clean.h"
#include "serve/byte_range.h"
#include "serve/file_server.h"

namespace {

const std::string& ServedRoot() {
  static const std::string root = [] {
    char path[] = "/tmp/qv-fuzz-serve-XXXXXX";
    std::string dir = mkdtemp(path) != nullptr ? path : "/nonexistent";
    std::filesystem::create_directories(dir + "/site/sub");
    std::ofstream(dir + "/secret.txt") << "secret";
    std::ofstream(dir + "/site/index.html") << "<body>home</body>";
    std::ofstream(dir + "/site/sub/index.html") << "<p>sub";
    std::ofstream(dir + "/site/style.css") << "p{}";
    std::ofstream(dir + "/site/style.css.gz") << "gz";
    std::ofstream(dir + "/site/style.css.br") << "br";
    symlink(dir.c_str(), (dir + "/site/up").c_str());
    symlink("../secret.txt", (dir + "/site/leak.txt").c_str());
    return quorvel::serve::RealPath(dir + "/site");
  }();
  static const int removed_at_exit =
      std::atexit([] { std::filesystem::remove_all(std::filesystem::path(root).parent_path()); });
  (void)removed_at_exit;
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::serve;
  const std::string& root = ServedRoot();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string fields[4];
  for (auto& field : fields) {
    size_t end = input.find('\n');
    field = std::string(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  Resolved resolved = ResolveRequestPath(root, fields[0]);
  if (resolved.kind == Resolved::Kind::kFile && !quorvel::helper::IsWithin(root, resolved.path)) {
    std::abort();
  }
  if (resolved.kind == Resolved::Kind::kRedirect &&
      resolved.path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                      "0123456789/-._~%") != std::string::npos) {
    std::abort();
  }
  FileReply reply =
      FileServer(root).Respond({fields[0], fields[1], fields[2], fields[3]}, {"<s>", "g0"});
  if (reply.body.find("secret") != std::string::npos) std::abort();
  if (reply.file) {
    struct stat info {};
    fstat(reply.file->fd(), &info);
    if (reply.offset < 0 || reply.size < 0 || reply.offset + reply.size > info.st_size) {
      std::abort();
    }
  }
  for (off_t size : {off_t{0}, off_t{1}, static_cast<off_t>(fields[0].size())}) {
    RangeAnswer answer = ParseRange(fields[3], size);
    if (answer.kind == RangeAnswer::Kind::kPart &&
        (answer.offset < 0 || answer.length <= 0 || answer.offset + answer.length > size)) {
      std::abort();
    }
  }
  return 0;
}
