#include "serve/rebuilder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "helper/file_io.h"
#include "logger/logger.h"
#include "serve/build_log.h"
#include "serve/staging.h"

extern char** environ;

namespace quorvel::serve {
namespace {

// Feeds the build's standard error to `log` line by line, showing what it lets through.
void ReadLog(int fd, BuildLog& log) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(pending.data() + start, end - start);
      if (log.Add(line)) logger::WriteToFd(STDERR_FILENO, pending.substr(start, end - start + 1));
    }
    pending.erase(0, start);
  }
  if (!pending.empty() && log.Add(pending)) logger::WriteToFd(STDERR_FILENO, pending + "\n");
}

}  // namespace

void Rebuilder::Start(std::function<void(bool)> built) {
  thread_ = std::thread([this, built = std::move(built)] { Loop(built); });
}

void Rebuilder::Request() {
  std::lock_guard lock(mutex_);
  requested_ = true;
  wake_.notify_all();
}

void Rebuilder::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (child_ > 0) kill(-child_, SIGTERM);  // its own process group
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  RemoveTree(options_.staging_dir);
}

bool Rebuilder::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

helper::Status Rebuilder::RemakeOutput() {
  auto remade = RemakeIfMissing(options_.out_dir);
  if (!remade) return remade.error();
  if (remade.value()) logger::N("made the removed output directory %s again", options_.out_dir);
  return {};
}

helper::Status Rebuilder::Prepare() {
  prepared_ = false;
  if (auto removed = RemoveTree(options_.staging_dir); !removed) return removed;
  if (auto remade = RemakeOutput(); !remade) return remade;
  if (auto linked = LinkTree(options_.out_dir, options_.staging_dir); !linked) {
    return helper::Fail("could not prepare the staging directory: " + linked.error().message);
  }
  prepared_ = true;
  return {};
}

void Rebuilder::Loop(const std::function<void(bool)>& built) {
  bool ok = BuildOnce(options_.first_args, /*first=*/true);
  if (Stopping()) return;
  built(ok);
  for (;;) {
    // The staging directory holds the previous site after a swap, a half-built one after a
    // failure: either way it is made anew for the next build, while nothing happens.
    if (auto again = Prepare(); !again) logger::E("%s", again.error().message);
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
    }
    BuildOnce(options_.args, /*first=*/false);
  }
}

bool Rebuilder::BuildOnce(const std::vector<std::string>& args, bool first) {
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  BuildError error;
  bool ok = BuildAndSwap(args, error);
  if (Stopping()) return false;  // a build ended by the stop is no failure to report
  if (!ok) {
    hub_.PublishError(error);
    logger::E("%s failed after %d ms: %s", first ? "build" : "rebuild", elapsed(), error.message);
  } else if (!first) {  // the first build has said "done" itself, and no page is open yet
    hub_.PublishReload();
    logger::N("rebuilt in %d ms", elapsed());
  }
  return ok;
}

bool Rebuilder::BuildAndSwap(const std::vector<std::string>& args, BuildError& error) {
  helper::Status prepared = prepared_ ? helper::Status() : Prepare();
  prepared_ = false;
  if (!prepared) {
    error.message = prepared.error().message;
    return false;
  }
  if (!RunBuild(args, error)) return false;
  helper::Status swapped = RemakeOutput();
  if (swapped) swapped = ExchangeDirs(options_.staging_dir, options_.out_dir);
  if (!swapped) {
    error.message = swapped.error().message;
    return false;
  }
  return true;
}

bool Rebuilder::RunBuild(const std::vector<std::string>& build_args, BuildError& error) {
  std::vector<std::string> args = build_args;
  args.push_back("-out");
  args.push_back(options_.staging_dir);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error.message = helper::SysError("pipe", "", errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that Ctrl-C reaches the server, which ends the build itself;
  // signals as a fresh process has them.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  int spawned;
  {
    std::lock_guard lock(mutex_);
    spawned = stopping_ ? ECANCELED
                        : posix_spawn(&pid, options_.program.c_str(), &actions, &attr, argv.data(),
                                      environ);
    if (spawned == 0) child_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    error.message = helper::SysError("run", options_.program, spawned);
    return false;
  }

  BuildLog log;
  ReadLog(pipe_fds[0], log);
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    child_ = -1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = log.Error(status);
  return false;
}

}  // namespace quorvel::serve
