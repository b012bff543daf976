#include "plugin/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace plugin {
namespace {

void WriteAndExit(const std::string& message) {
  std::string line = message + "\n";
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  _exit(1);
}

std::atomic<FailureHandler> failure_handler{WriteAndExit};

[[noreturn]] void Fail(const std::string& message) {
  failure_handler.load()(message);
  std::abort();  // the handler broke its contract by returning
}

}  // namespace

void SetFailureHandler(FailureHandler handler) {
  failure_handler.store(handler != nullptr ? handler : WriteAndExit);
}

std::string ExecutableDir() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace detail {

const void* Load(std::string_view file, const char* entry, std::string_view purpose) {
  std::string why = " (needed for " + std::string(purpose) + ", installed beside the program)";
  std::string path = ExecutableDir();
  // Never a path relative to the working directory, whose files are not the program's.
  if (path.empty()) {
    Fail("cannot load plugin " + std::string(file) + why +
         ": the program's directory is unknown (/proc/self/exe cannot be read)");
  }
  if (path.back() != '/') path += '/';
  path.append(file);
  // RTLD_LOCAL: the plugin's libraries stay out of the program's symbol lookups.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    Fail("cannot load plugin " + path + why + ": " + (error != nullptr ? error : "unknown error"));
  }
  using EntryFunction = const void* (*)();
  auto function = reinterpret_cast<EntryFunction>(::dlsym(handle, entry));
  const void* api = function != nullptr ? function() : nullptr;
  if (api == nullptr) {
    Fail("cannot load plugin " + path + why + ": it has no " + entry +
         " (a plugin of another version?)");
  }
  return api;
}

}  // namespace detail
}  // namespace plugin
