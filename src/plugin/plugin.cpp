#include "plugin/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

// Under AddressSanitizer: the runtime of GCC 12 (and clang 14) guesses the layout of a
// dynamic TLS block, the thread-local storage of a library loaded by dlopen (the codec
// plugin brings libjpeg and stb, which have some), from its address: a block that starts 16
// bytes into a page is read as an old glibc's, with a header in front of it. glibc 2.36
// allocates such blocks with malloc, and the sanitizer's malloc puts the first block of a
// size class exactly there, so the leak checker reads a made-up range and crashes at exit
// (google/sanitizers#1322). Without that guess the blocks are still scanned for leaks: they
// are heap blocks, reached from the thread's static TLS. The runtime reads this function of
// the executable before it starts; ASAN_OPTIONS still override it.
#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif
#ifdef QV_ASAN
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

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
