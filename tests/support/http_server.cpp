/*
 * Runs the Python test server script as a child process and talks to it through pipes and files in
 * a private temporary directory. The constructor writes the routes file, starts python3 with its
 * stdin and stdout on pipes, and blocks until the child prints its port. Url and Count use that
 * port and read the counts file the child keeps in the same directory. The destructor signals the
 * child, closes its stdin, reaps it and removes the directory.
 */
#include "tests/support/http_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace quorvel::testing {
namespace {

[[noreturn]] void Fatal(const std::string& what) {
  std::fprintf(stderr, "test http server: %s\n", what.c_str());
  std::abort();
}

}  // namespace

HttpServer::HttpServer(const std::string& routes_json, const std::string& files_dir, bool tls)
    : tls_(tls) {
  // mkdtemp fills in the XXXXXX in place, so the template must be a writable array.
  char tmpl[] = "/tmp/qv-http-XXXXXX";
  if (!mkdtemp(tmpl)) Fatal("mkdtemp failed");
  work_dir_ = tmpl;
  std::vector<std::string> args = {"python3", QV_HTTP_SERVER_SCRIPT, "--counts",
                                   work_dir_ + "/counts.json"};
  if (!routes_json.empty()) {
    std::ofstream(work_dir_ + "/routes.json") << routes_json;
    args.insert(args.end(), {"--routes", work_dir_ + "/routes.json"});
  }
  if (!files_dir.empty()) args.insert(args.end(), {"--dir", files_dir});
  if (tls) args.insert(args.end(), {"--tls", work_dir_});

  int in_pipe[2], out_pipe[2];
  // Close-on-exec keeps the pipe ends out of the child; only the two descriptors duplicated onto 0
  // and 1 reach it.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) Fatal("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::vector<char*> argv;
  // The pointers point into `args`, which must stay alive until posix_spawnp returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) {
    Fatal("could not start python3");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The write end of the child's stdin stays open for the object's life and is closed only in the
  // destructor.
  stdin_fd_ = in_pipe[1];

  // The first line is "PORT <n>" once the server accepts connections.
  std::string line;
  char c;
  while (read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
  close(out_pipe[0]);
  if (std::sscanf(line.c_str(), "PORT %d", &port_) != 1) Fatal("no port from server: " + line);
}

HttpServer::~HttpServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    close(stdin_fd_);
    int status;
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(work_dir_, ec);
}

std::string HttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpServer::Count(const std::string& path) const {
  std::ifstream in(work_dir_ + "/counts.json");
  std::stringstream text;
  text << in.rdbuf();
  // The file is a flat JSON object of paths to numbers; paths in tests need no escaping.
  const std::string key = "\"" + path + "\": ";
  const std::string all = text.str();
  size_t at = all.find(key);
  // The key holds the quotes, colon and space, so "/a" never matches "/ab": with {"/a": 3} and
  // path "/a" this returns 3; an absent path gives 0.
  return at == std::string::npos ? 0 : std::atoi(all.c_str() + at + key.size());
}

}  // namespace quorvel::testing
