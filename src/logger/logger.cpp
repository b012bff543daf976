#include "logger/logger.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "logger/line_format.h"

namespace quorvel::logger {
namespace {

struct State {
  std::atomic<int> threshold{static_cast<int>(Level::kNotice)};
  std::atomic<std::uint64_t> last_number{0};
  std::mutex prefix_mutex;
  std::string prefix;
  std::mutex write_mutex;
  std::function<void(std::string_view)> line_writer;  // guarded by write_mutex
  std::function<void(const Record&)> record_sink;     // guarded by write_mutex
  std::function<void(int)> end_hook;
};

// Never destroyed: threads may still log while the process ends.
State& GetState() {
  static State* state = new State;
  return *state;
}

// Takes the record number and time under the write lock, so that numbers appear in order.
// `error` is the one that ends the process after this line, if any.
void WriteLine(Level level, std::string_view prefix, std::string_view message,
               const base::Error* error = nullptr, bool ends_process = false) {
  State& state = GetState();
  std::lock_guard lock(state.write_mutex);
  if (state.record_sink) {
    state.record_sink(Record{level, prefix, message, ends_process, error});
    return;
  }
  std::uint64_t number = state.last_number.fetch_add(1) + 1;
  std::string text(prefix);
  text += message;
  std::string line = FormatLine(level, LocalTimeNow(), number, text, ColourWanted());
  if (state.line_writer) {
    state.line_writer(line);
  } else {
    WriteToFd(STDERR_FILENO, line);
  }
}

// A failure reported outside the leveled log: a date stamp and the message.
void WritePlainLine(std::string_view message, const base::Error& error) {
  State& state = GetState();
  std::lock_guard lock(state.write_mutex);
  if (state.record_sink) {
    state.record_sink(Record{Level::kCritical, {}, message, /*ends_process=*/true, &error});
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = std::string(stamp).append(message).append("\n");
  // One write, so the line cannot interleave with log lines of worker threads.
  WriteToFd(STDERR_FILENO, line);
}

}  // namespace

void WriteToFd(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failed write is ignored; the run goes on
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void SetLineWriter(std::function<void(std::string_view line)> writer) {
  State& state = GetState();
  std::lock_guard lock(state.write_mutex);
  state.line_writer = std::move(writer);
}

void SetRecordSink(std::function<void(const Record& record)> sink) {
  State& state = GetState();
  std::lock_guard lock(state.write_mutex);
  state.record_sink = std::move(sink);
}

void SetEndHook(std::function<void(int status)> hook) {
  GetState().end_hook = std::move(hook);
}

void Relay(Level level, std::string_view text) {
  WriteLine(level, {}, text);
}

bool Enabled(Level level) {
  return static_cast<int>(level) <= GetState().threshold.load(std::memory_order_relaxed);
}

void SetLogLevel(std::string_view name) {
  GetState().threshold.store(static_cast<int>(LevelFromName(name)), std::memory_order_relaxed);
}

void SetPrefix(std::string prefix) {
  State& state = GetState();
  std::lock_guard lock(state.prefix_mutex);
  state.prefix = std::move(prefix);
}

std::string GetPrefix() {
  State& state = GetState();
  std::lock_guard lock(state.prefix_mutex);
  return state.prefix;
}

void DText(std::string_view text) {
  if (Enabled(Level::kDebug)) detail::Write(Level::kDebug, MaskCredentials(text));
}

void Abort(std::string_view error) {
  WriteLine(Level::kCritical, {}, LoggableValue(error), nullptr, /*ends_process=*/true);
  EndProcess(2);
}

void End(const base::Error& error) {
  if (error.ending == base::Ending::kPlainLine) {
    WritePlainLine(error.message, error);
    EndProcess(2);
  }
  const bool abort = error.ending == base::Ending::kAbort;
  const Level level = abort ? Level::kCritical : Level::kError;
  WriteLine(level, GetPrefix(), LoggableValue(error.message), &error, /*ends_process=*/true);
  EndProcess(abort ? 2 : 1);
}

base::Error PlainLineError(std::string message, const base::Error& cause) {
  return base::Final(base::Ending::kPlainLine, std::move(message), &cause);
}

namespace detail {

void RunEndHook(int status) {
  if (const auto& hook = GetState().end_hook) hook(status);
}

void Write(Level level, std::string_view message) {
  WriteLine(level, GetPrefix(), message);
}

}  // namespace detail
}  // namespace quorvel::logger
