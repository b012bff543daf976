/*
 * Starts a build as a child process through posix_spawn with three pipes: its stderr and its
 * report descriptor come back to the server, and a command pipe carries change and build records
 * to it. Read pumps both incoming pipes into a ReportReader until the end record, then either
 * leaves a staying process waiting or drains it and reaps it with its exit status. Send writes the
 * changed paths and a build request, after which Read is called again for that build. The
 * destructor ends and reaps a process still running.
 */
#include "serve/build_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "helper/file_io.h"
#include "logger/logger.h"
#include "serve/build_report.h"

extern char** environ;

namespace quorvel::serve {
namespace {

// The descriptors on which a build writes its report and reads the server's changes.
constexpr int kBuildReportFd = 3;
constexpr int kBuildCommandFd = 4;

// This process's environment for a build, with the report and command descriptors named.
std::vector<std::string> BuildEnvironment() {
  std::vector<std::string> env;
  const std::string report = std::string(kReportFdVariable) + "=";
  const std::string command = std::string(kCommandFdVariable) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // Inherited values of the two variables are dropped, so the child sees exactly one of each,
    // naming descriptors 3 and 4.
    if (!text.starts_with(report) && !text.starts_with(command)) env.emplace_back(text);
  }
  env.push_back(report + std::to_string(kBuildReportFd));
  env.push_back(command + std::to_string(kBuildCommandFd));
  return env;
}

// The pointers point into `texts`, which must outlive the result and not grow; Start keeps args
// and env alive across posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseBoth(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

helper::Result<std::unique_ptr<BuildProcess>> BuildProcess::Start(
    const std::string& program, const std::vector<std::string>& build_args,
    const std::function<bool(pid_t)>& started) {
  std::vector<std::string> args = build_args;
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = BuildEnvironment();
  std::vector<char*> envp = Pointers(env);

  int report_pipe[2];
  int stderr_pipe[2];
  int command_pipe[2];
  // O_CLOEXEC keeps every pipe end out of the child; dup2 gives the child fresh copies without
  // that flag at descriptors 2, 3 and 4.
  if (pipe2(report_pipe, O_CLOEXEC) != 0) return helper::Fail(helper::SysError("pipe", "", errno));
  if (pipe2(stderr_pipe, O_CLOEXEC) != 0) {
    CloseBoth(report_pipe);
    return helper::Fail(helper::SysError("pipe", "", errno));
  }
  if (pipe2(command_pipe, O_CLOEXEC) != 0) {
    CloseBoth(report_pipe);
    CloseBoth(stderr_pipe);
    return helper::Fail(helper::SysError("pipe", "", errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stderr_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, report_pipe[1], kBuildReportFd);
  posix_spawn_file_actions_adddup2(&actions, command_pipe[0], kBuildCommandFd);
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
  // A group of 0 makes the child lead a new group whose id is its pid, which is why the destructor
  // signals -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::unique_ptr<BuildProcess> process(new BuildProcess());
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // With the child's ends closed here, reads see end of file once the child exits, and the child
  // sees end of file on its commands once command_fd_ closes.
  close(report_pipe[1]);
  close(stderr_pipe[1]);
  close(command_pipe[0]);
  process->report_fd_ = report_pipe[0];
  process->stderr_fd_ = stderr_pipe[0];
  process->command_fd_ = command_pipe[1];
  // The descriptors are already stored for the destructor to close, while pid_ stays -1 so nothing
  // is signalled or waited for.
  if (spawned != 0) return helper::Fail(helper::SysError("run", program, spawned));
  process->pid_ = pid;
  if (!started(pid)) return helper::Fail("stopping");  // the destructor ends it
  return process;
}

BuildProcess::~BuildProcess() {
  // Without its command pipe a waiting process ends by itself; one that builds is ended.
  Close(command_fd_);
  if (pid_ > 0 && !reaped_) {
    // The signal goes to every process in the build's group; waitpid is retried while a signal
    // interrupts it.
    if (!waiting_) kill(-pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Close(report_fd_);
  Close(stderr_fd_);
}

void BuildProcess::Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

helper::Status BuildProcess::Send(const std::set<std::string>& paths,
                                  const std::string& log_level) {
  std::string records;
  for (const auto& path : paths) records += EncodeRecord({kChangeRecord, path});
  records += EncodeRecord({kBuildRecord, log_level});
  // Cleared before writing, so after a failed write the process counts as building and the
  // destructor signals it.
  waiting_ = false;
  for (std::string_view left = records; !left.empty();) {
    ssize_t n = write(command_fd_, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return helper::Fail(helper::SysError("write", "to the build", errno));
    left.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void BuildProcess::Pump(ReportReader& reader, bool until_end) {
  char buffer[4096];
  std::array<int*, 2> fds = {&report_fd_, &stderr_fd_};
  // With until_end the loop stops at the end record even though the pipes stay open, as they do
  // for a process that stays.
  while ((report_fd_ >= 0 || stderr_fd_ >= 0) && !(until_end && reader.Ended())) {
    std::array<pollfd, 2> polled = {{{report_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}}};
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (*fds[i] < 0 || polled[i].revents == 0) continue;
      ssize_t n = read(*fds[i], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::string& pending = pending_[i];
      // End of file or a read error closes that pipe, and an unfinished last line gets a line
      // break so it is still handed on.
      if (n <= 0) {
        Close(*fds[i]);
        if (!pending.empty()) pending += '\n';
      } else {
        pending.append(buffer, static_cast<size_t>(n));
      }
      size_t start = 0;
      for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(pending.data() + start, end - start);
        if (i == 0) {
          reader.AddRecord(line);
        } else {
          reader.AddOutput(line);
        }
      }
      // Only the unfinished tail is kept: "ab\ncd" hands on "ab" and keeps "cd".
      pending.erase(0, start);
    }
  }
}

BuildOutcome BuildProcess::Read(ReportReader& reader) {
  Pump(reader, /*until_end=*/true);
  // A staying process keeps its report pipe open; Finish gets no status because the process has
  // not exited.
  if (reader.Stays() && report_fd_ >= 0) {
    waiting_ = true;
    return reader.Finish(std::nullopt);
  }
  // It ends (a failure, a change it cannot build, or a build that never stays): what it
  // still writes is read, and its exit status decides.
  Pump(reader, /*until_end=*/false);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return reader.Finish(status);
}

}  // namespace quorvel::serve
