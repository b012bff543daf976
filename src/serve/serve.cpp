#include "serve/serve.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "serve/file_server.h"
#include "serve/http_server.h"
#include "serve/live_reload.h"
#include "serve/overlap.h"
#include "serve/rebuilder.h"
#include "serve/staging.h"
#include "serve/watcher.h"

namespace quorvel::serve {
namespace {

// Written by the signal handler, read by the main thread: the one way a signal reaches
// the serve loop, whichever thread it interrupts.
int signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// A host as it goes into a URL: an IPv6 address in brackets.
std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Whether directories beside the output directory can be swapped, as every rebuild does.
helper::Status ProbeExchange(const std::string& staging) {
  std::string probe = staging + "-probe";
  helper::Status status = RemoveTree(probe);
  if (status && mkdir(staging.c_str(), 0755) != 0) {
    status = helper::Fail(helper::SysError("mkdir", staging, errno));
  }
  if (status && mkdir(probe.c_str(), 0755) != 0) {
    status = helper::Fail(helper::SysError("mkdir", probe, errno));
  }
  if (status) status = ExchangeDirs(staging, probe);
  // Best effort: a build removes the staging directory first, a start the probe.
  static_cast<void>(RemoveTree(probe));
  static_cast<void>(RemoveTree(staging));
  return status;
}

// The error of a failed step: what failed, with why as the logger's Eexit appends it.
helper::Error Failed(const std::string& what, const std::string& why) {
  return helper::Fail(what + " (Error: " + why + ")");
}

// From before anything beside the output is made, so that a stop during the start-up
// still removes it: the serve loop reads the signal once it runs.
helper::Status CatchStopSignals() {
  if (pipe2(signal_pipe, O_CLOEXEC) != 0) {
    return Failed("could not set up the signal handling", helper::ErrnoText(errno));
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a page closed mid-answer is an error value, not the end
  return {};
}

// The one line a -port 0 user needs, whatever the log level: logged when NOTICE is shown,
// else written plain.
void AnnounceServing(const std::string& line) {
  if (logger::Enabled(logger::Level::kNotice)) {
    logger::N("%s", line);
  } else {
    logger::WriteToFd(STDERR_FILENO, line + "\n");
  }
}

}  // namespace

helper::Result<std::unique_ptr<Session>> Session::Open(const Options& options) {
  if (auto caught = CatchStopSignals(); !caught) return caught.error();
  std::unique_ptr<Session> session(new Session());
  session->options_ = options;
  session->out_dir_ = RealPath(options.out_dir);
  if (session->out_dir_.empty()) {
    return Failed(fmt::format("could not serve output directory '{}'", options.out_dir),
                  helper::SysError("realpath", options.out_dir, errno));
  }
  if (auto overlap = FindOverlap(session->out_dir_, options.watch_trees, options.watch_files)) {
    return helper::Fail(*overlap);
  }
  session->hub_ = std::make_unique<EventHub>(kMaxPages);
  session->http_ = MakeHttpServer(session->out_dir_, *session->hub_);
  auto bound = session->http_->Bind(options.host, options.port);
  if (!bound) {
    const std::string& why = bound.error().message;
    if (why == kAddressInUse) {
      return helper::Fail(fmt::format("could not listen on {} port {} ({}); try -port 0",
                                      options.host, options.port, why));
    }
    return Failed(fmt::format("could not listen on {} port {}", options.host, options.port), why);
  }
  session->port_ = bound.value();
  // Before anything beside the output is touched: the staging directory may be another
  // server's.
  auto lock = OutputLock::Take(LockFileFor(session->out_dir_));
  if (!lock) {
    const std::string& why = lock.error().message;
    if (why == kHeldElsewhere) {
      return helper::Fail(fmt::format(
          "another quorvel -serve already serves the output directory '{}'", options.out_dir));
    }
    return Failed(fmt::format("could not lock the output directory '{}'", options.out_dir), why);
  }
  session->lock_.emplace(std::move(lock).value());
  session->staging_dir_ = StagingDirFor(session->out_dir_);
  if (auto removed = RemoveTree(session->staging_dir_); !removed) {
    return Failed(fmt::format("could not remove '{}'", session->staging_dir_),
                  removed.error().message);
  }
  if (auto probed = ProbeExchange(session->staging_dir_); !probed) {
    return Failed(fmt::format("-serve needs to build beside the output directory '{}' and swap",
                              options.out_dir),
                  probed.error().message);
  }
  return session;
}

Session::~Session() = default;

std::optional<std::vector<std::string>> Session::TreesNow() const {
  if (!options_.watch_trees_now) return std::nullopt;
  auto trees = options_.watch_trees_now();
  if (!trees) return std::nullopt;
  // Checked as at start: a rebuild would count as a change of a tree in the output.
  if (auto overlap = FindOverlap(out_dir_, *trees, options_.watch_files)) {
    logger::E("%s; still watching what was watched before", *overlap);
    return std::nullopt;
  }
  return trees;
}

helper::Status Session::Run() {
  Rebuilder rebuilder({options_.program, options_.first_build_args, options_.build_args, out_dir_,
                       options_.out_dir, staging_dir_, options_.rebuild_log_level},
                      *hub_);
  // Watching from before the first build: a change during it causes one more.
  Watcher watcher(
      options_.watch_trees, options_.watch_files,
      [&](const Changes& changes) { rebuilder.Request(changes); }, [this] { return TreesNow(); });
  if (auto watching = watcher.Start(); !watching) {
    return Failed("could not watch the site for changes", watching.error().message);
  }
  rebuilder.Start([this](bool) {
    http_->Start();
    AnnounceServing(fmt::format("serving {} at http://{}:{}/", options_.out_dir,
                                UrlHost(options_.host), port_));
  });

  char byte = 0;
  while (read(signal_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  logger::N("stopping");
  watcher.Stop();
  rebuilder.Stop();
  hub_->Stop();
  http_->Stop();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  return {};
}

}  // namespace quorvel::serve
