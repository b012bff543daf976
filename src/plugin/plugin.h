// Shared objects that this program builds and installs beside its executable, loaded on first
// use, so that a run which needs none of the large libraries behind them (Qt for highlighting,
// libcurl for remote data) never maps them.
//
// Stand-alone (knows nothing of quorvel). A plugin exports one C function, its entry, which
// returns the address of a table of functions (`Api`); both sides are built from the same
// headers by the same compiler, so the table may carry C++ types. Any thread may ask for a
// plugin: it is loaded once, and never unloaded. A plugin that cannot be loaded is a broken
// installation: the failure handler gets a message naming the file and does not return.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace plugin {

// Receives the message of a plugin that cannot be loaded and must end the process. The
// default writes the message to standard error and ends the process with status 1.
using FailureHandler = void (*)(const std::string& message);
void SetFailureHandler(FailureHandler handler);

// The directory that holds the running executable, where plugins are looked for; empty when
// /proc/self/exe cannot be read.
std::string ExecutableDir();

namespace detail {
// dlopens `file` in ExecutableDir() and calls its C function `entry`; on failure calls the
// failure handler with a message naming the path and `purpose`.
const void* Load(std::string_view file, const char* entry, std::string_view purpose);
}  // namespace detail

template <class Api>
class Plugin {
 public:
  // `file` is the shared object's name ("quorvel-highlight.so"), `entry` its C function
  // `const void* entry()` answering the address of its `Api` (declared with exactly that type:
  // calling a function through a pointer of another type is undefined), `purpose` what it
  // serves, for the error ("syntax highlighting").
  constexpr Plugin(const char* file, const char* entry, const char* purpose)
      : file_(file), entry_(entry), purpose_(purpose) {}

  // The plugin's table, loaded on the first call.
  const Api& Get() {
    std::call_once(once_, [this] {
      api_.store(static_cast<const Api*>(detail::Load(file_, entry_, purpose_)),
                 std::memory_order_release);
    });
    return *api_.load(std::memory_order_acquire);
  }

 private:
  const char* file_;
  const char* entry_;
  const char* purpose_;
  std::once_flag once_;
  std::atomic<const Api*> api_{nullptr};
};

}  // namespace plugin
