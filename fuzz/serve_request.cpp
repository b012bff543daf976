// A request to the -serve file server on any bytes: the first line is the decoded path,
// the second Accept-Encoding, the third If-None-Match. Served from a fixed directory made
// once under /tmp, beside a secret file that a link inside points towards; an answer
// from outside the served directory, or a redirect location with bytes that are not
// percent-encoded, stops the run.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "helper/path_clean.h"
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
  std::string fields[3];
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
  FileReply reply = FileServer(root).Respond({fields[0], fields[1], fields[2]}, {"<s>", "g0"});
  if (reply.body.find("secret") != std::string::npos) std::abort();
  return 0;
}
