#include "serve/rebuilder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "helper/file_io.h"
#include "logger/logger.h"
#include "serve/staging.h"

extern char** environ;

namespace quorvel::serve {
namespace {

// The descriptor on which a build writes its report.
constexpr int kBuildReportFd = 3;

// Reads the build's report and its standard error until the build closes both, handing
// every whole line to `reader`.
void ReadBuild(int report_fd, int stderr_fd, ReportReader& reader) {
  std::array<pollfd, 2> fds = {{{report_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}}};
  std::array<std::string, 2> pending;
  char buffer[4096];
  int open = 2;
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        if (!pending[i].empty()) pending[i] += '\n';
      } else {
        pending[i].append(buffer, static_cast<size_t>(n));
      }
      size_t start = 0;
      for (size_t end; (end = pending[i].find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(pending[i].data() + start, end - start);
        if (i == 0) {
          reader.AddRecord(line);
        } else {
          reader.AddOutput(line);
        }
      }
      pending[i].erase(0, start);
    }
  }
}

// This process's environment for a build, with the report descriptor named.
std::vector<std::string> BuildEnvironment(int report_fd) {
  std::vector<std::string> env;
  std::string name = std::string(kReportFdVariable) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(name)) env.emplace_back(*entry);
  }
  env.push_back(name + std::to_string(report_fd));
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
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
  static_cast<void>(RemoveTree(options_.staging_dir));  // the server is ending: best effort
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
  BuildOutcome outcome = BuildAndSwap(args);
  if (Stopping()) return false;  // a build ended by the stop is no failure to report
  // The server's lines about a build carry the counters the build ended with.
  const std::string& counters = outcome.counters;
  if (!outcome.ok) {
    hub_.PublishError(outcome.error);
    logger::E("%s%s failed after %d ms: %s", counters, first ? "build" : "rebuild", elapsed(),
              outcome.error.message);
    return false;
  }
  for (const auto& warning : outcome.warnings) {
    logger::W("%sbroken link in '%s': '%s': %s", counters, warning.page, warning.link,
              warning.reason);
  }
  // The first build has said "done" itself, and no page is open yet to reload.
  hub_.PublishBuild(outcome.warnings, /*reload=*/!first);
  if (!first) logger::N("%srebuilt in %d ms", counters, elapsed());
  return true;
}

BuildOutcome Rebuilder::BuildAndSwap(const std::vector<std::string>& args) {
  auto failed = [](const helper::Status& status) {
    BuildOutcome outcome;
    outcome.error.message = status.error().message;
    return outcome;
  };
  helper::Status prepared = prepared_ ? helper::Status() : Prepare();
  prepared_ = false;
  if (!prepared) return failed(prepared);
  BuildOutcome outcome = RunBuild(args);
  if (!outcome.ok) return outcome;
  helper::Status swapped = RemakeOutput();
  if (swapped) swapped = ExchangeDirs(options_.staging_dir, options_.out_dir);
  if (!swapped) return failed(swapped);
  return outcome;
}

BuildOutcome Rebuilder::RunBuild(const std::vector<std::string>& build_args) {
  std::vector<std::string> args = build_args;
  args.push_back("-out");
  args.push_back(options_.staging_dir);
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = BuildEnvironment(kBuildReportFd);
  std::vector<char*> envp = Pointers(env);
  BuildOutcome failed;

  int report_pipe[2];
  int stderr_pipe[2];
  if (pipe2(report_pipe, O_CLOEXEC) != 0) {
    failed.error.message = helper::SysError("pipe", "", errno);
    return failed;
  }
  if (pipe2(stderr_pipe, O_CLOEXEC) != 0) {
    failed.error.message = helper::SysError("pipe", "", errno);
    close(report_pipe[0]);
    close(report_pipe[1]);
    return failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stderr_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, report_pipe[1], kBuildReportFd);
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
                                      envp.data());
    if (spawned == 0) child_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(report_pipe[1]);
  close(stderr_pipe[1]);
  if (spawned != 0) {
    close(report_pipe[0]);
    close(stderr_pipe[0]);
    failed.error.message = helper::SysError("run", options_.program, spawned);
    return failed;
  }

  ReportReader reader(options_.staging_dir, options_.shown_out_dir);
  ReadBuild(report_pipe[0], stderr_pipe[0], reader);
  close(report_pipe[0]);
  close(stderr_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    child_ = -1;
  }
  return reader.Finish(status);
}

}  // namespace quorvel::serve
