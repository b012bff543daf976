/*
 * Resolves `require` ids to files, reads them through the host's reader or a file stream, wraps a
 * script's text in a function, and runs it with a fresh `module` object. Loaded modules are cached
 * in a hidden object of the global stash, keyed by absolute path, so InstallModules must have run
 * before PushModule or any `require`. Each `require` is a C function that carries its module's
 * directory in a hidden property, so nested requires resolve against the requiring file's
 * directory. Every failure is thrown as a script error, which the caller's protected call must
 * catch.
 */
#include "js/module_loader.h"

#include "js/heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace js::detail {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader =
    "(function(module) {var require = module.require;var exports = module.exports;"
    "var __dirname = module.__dirname;";
constexpr std::string_view kFooter = "\n})";
constexpr std::string_view kRequirePrefix = "require: ";

// Hidden symbols keep the cache and the directory out of reach of script property access.
constexpr const char* kModulesKey = DUK_HIDDEN_SYMBOL("modules");
constexpr const char* kDirKey = DUK_HIDDEN_SYMBOL("dir");

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The whole file, or nullopt with `error` set; through the host's reader when it has one.
std::optional<std::string> ReadFile(duk_context* ctx, const std::string& path, std::string& error) {
  if (const auto& read_file = StateOf(ctx).options.read_file) {
    tmpl::Result<std::string> text = read_file(path);
    if (text) return std::move(text).value();
    error = text.error().message;
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Opening a directory can succeed, so it is marked failed with EISDIR, which gives a reason in
  // the error text instead of empty text.
  if (in && fs::is_directory(path)) errno = EISDIR, in.setstate(std::ios::failbit);
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    // A stream can fail without setting errno; EIO then stands in so that the message still
    // carries a reason.
    error = "could not read " + path + ": " + std::strerror(errno ? errno : EIO);
    return std::nullopt;
  }
  return std::move(text).str();
}

[[noreturn]] void Throw(duk_context* ctx, std::string_view prefix, const std::string& message) {
  ThrowError(ctx, DUK_ERR_ERROR, std::string(prefix) + message);
}

void PushJson(duk_context* ctx, const std::string& path) {
  std::string error;
  std::optional<std::string> text = ReadFile(ctx, path, error);
  if (!text) Throw(ctx, kRequirePrefix, error);
  duk_push_lstring(ctx, text->data(), text->size());
  auto decode = [](duk_context* c, void*) -> duk_ret_t {
    duk_json_decode(c, -1);
    return 1;
  };
  // Decoding runs in a safe call so that a JSON syntax error is caught and rethrown with the
  // prefix and the file's path; the error value is then at the stack top.
  if (duk_safe_call(ctx, decode, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    Throw(ctx, kRequirePrefix, path + ": " + duk_safe_to_string(ctx, -1));
  }
}

// Whether `path` is, with its symbolic links followed, the module root or below it.
bool InsideRoot(duk_context* ctx, const std::string& path) {
  const fs::path root = StateOf(ctx).options.module_root;
  if (root.empty()) return true;
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return false;
  // Comparing path components, not characters, means a root of /a/b admits /a/b/c but not /a/bc.
  return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

// The file that `require` of a directory loads: package.json "main", else ./index.js.
std::string DirectoryEntry(duk_context* ctx, const std::string& dir) {
  std::string main = "./index.js";
  std::string package = dir + "/package.json";
  if (fs::is_regular_file(package) && InsideRoot(ctx, package)) {
    PushJson(ctx, package);
    if (duk_is_object(ctx, -1)) {
      duk_get_prop_string(ctx, -1, "main");
    } else {
      duk_push_undefined(ctx);
    }
    // An empty or non-string "main" keeps ./index.js; "lib/x" becomes "./lib/x", while "../x"
    // already starts with '.' and stays as it is.
    if (duk_is_string(ctx, -1) && duk_get_length(ctx, -1) > 0) {
      main = duk_get_string(ctx, -1);
      if (main.front() != '.') main = "./" + main;
    }
    duk_pop_2(ctx);
  }
  std::string entry = AbsolutePath(dir + "/" + main);
  // A "main" named without its extension, as packages often do.
  if (!fs::exists(entry) && !EndsWith(entry, ".js") && !EndsWith(entry, ".json")) {
    for (const char* extension : {".js", ".json"}) {
      if (fs::is_regular_file(entry + extension)) return entry + extension;
    }
  }
  return entry;
}

// The absolute path of the file that `id` names from `dir`, inside the module root.
std::string Resolve(duk_context* ctx, const std::string& dir, const std::string& id) {
  if (id.empty()) Throw(ctx, kRequirePrefix, "Empty module name");
  // From dir /app, "lodash" becomes /app/node_modules/lodash and "./a" becomes /app/./a, cleaned
  // later by AbsolutePath.
  std::string base = id.front() == '.'   ? dir + "/" + id
                     : id.front() == '/' ? id
                                         : dir + "/node_modules/" + id;
  std::vector<std::string> candidates;
  if (EndsWith(base, ".js") || EndsWith(base, ".json")) {
    candidates = {base};
  } else {
    candidates = {base + ".js", base + ".json", base};
  }
  for (const std::string& candidate : candidates) {
    std::error_code error;
    fs::file_status status = fs::status(candidate, error);
    // The first candidate that exists inside the root is the only one used; if its resolved file
    // (a directory's entry) lies outside the root, the loop breaks and later candidates are not
    // tried.
    if (error || !fs::exists(status) || !InsideRoot(ctx, candidate)) continue;
    std::string path = fs::is_directory(status) ? DirectoryEntry(ctx, AbsolutePath(candidate))
                                                : AbsolutePath(candidate);
    if (InsideRoot(ctx, path)) return path;
    break;
  }
  Throw(ctx, kRequirePrefix, "Module not found: " + id);
}

void PushModuleFrom(duk_context* ctx, const std::string& path, std::string_view prefix);

duk_ret_t Require(duk_context* ctx) {
  std::string id = duk_safe_to_string(ctx, 0);
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kDirKey);
  // A function without the hidden directory resolves against "/".
  std::string dir = duk_get_string_default(ctx, -1, "/");
  duk_pop_2(ctx);
  std::string path = Resolve(ctx, dir, id);
  // JSON files bypass the module cache and are read and parsed on each require.
  if (EndsWith(path, ".json")) {
    PushJson(ctx, path);
  } else {
    PushModuleFrom(ctx, path, kRequirePrefix);
  }
  return 1;
}

void PushModuleFrom(duk_context* ctx, const std::string& path, std::string_view prefix) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kModulesKey);
  duk_remove(ctx, -2);
  // A cache hit leaves [modules cached]; the two removes leave only the cached module's exports.
  if (duk_get_prop_lstring(ctx, -1, path.data(), path.size())) {
    duk_get_prop_string(ctx, -1, "exports");
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
    return;
  }
  // The failed lookup pushed undefined.
  duk_pop(ctx);  // [modules]

  std::string error;
  std::optional<std::string> text = ReadFile(ctx, path, error);
  if (!text) Throw(ctx, prefix, error);
  std::string source;
  source.reserve(kHeader.size() + text->size() + kFooter.size());
  source.append(kHeader).append(*text).append(kFooter);
  // The file text is freed before compiling, so only the wrapped source is held.
  text.reset();
  duk_push_lstring(ctx, source.data(), source.size());
  duk_push_lstring(ctx, path.data(), path.size());
  // Compiled as eval code named by the path, whose completion value is the function expression
  // that the call then yields.
  duk_compile(ctx, DUK_COMPILE_EVAL);
  duk_call(ctx, 0);  // [modules fn]

  std::string dir = fs::path(path).parent_path().string();
  duk_push_object(ctx);  // module
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "exports");
  duk_push_c_function(ctx, Require, 1);
  duk_push_lstring(ctx, dir.data(), dir.size());
  duk_put_prop_string(ctx, -2, kDirKey);
  duk_put_prop_string(ctx, -2, "require");
  duk_push_lstring(ctx, dir.data(), dir.size());
  duk_put_prop_string(ctx, -2, "__dirname");
  duk_dup_top(ctx);
  duk_put_prop_lstring(ctx, -4, path.data(), path.size());  // cached before it runs

  // The stack goes from [modules fn module] to [modules fn module fn exports module], and calling
  // with one argument leaves the result on top.
  duk_dup(ctx, -2);                         // fn
  duk_get_prop_string(ctx, -2, "exports");  // this
  duk_dup(ctx, -3);                         // module
  duk_call_method(ctx, 1);                  // [modules fn module result]
  // A module body ending in `return x` makes x its value; falling off the end returns undefined
  // and keeps module.exports.
  if (!duk_is_undefined(ctx, -1)) {
    duk_put_prop_string(ctx, -2, "exports");
  } else {
    duk_pop(ctx);
  }
  // From [modules fn module exports], the replace gives [exports fn module], and popping two
  // leaves exports alone.
  duk_get_prop_string(ctx, -1, "exports");
  duk_replace(ctx, -4);
  duk_pop_2(ctx);
}

}  // namespace

void InstallModules(duk_context* ctx) {
  duk_push_global_stash(ctx);
  // A bare object has no prototype, so a path lookup finds only modules cached under that path.
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -2, kModulesKey);
  duk_pop(ctx);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // If the working directory cannot be read, the path is normalized as given.
  if (error) absolute = path;
  std::string result = absolute.lexically_normal().string();
  // "/a/./b/../c/" becomes "/a/c"; the root "/" keeps its only slash.
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string RealPath(const std::string& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  return error ? AbsolutePath(path) : real.string();
}

void PushModule(duk_context* ctx, const std::string& absolute_path) {
  // An empty prefix leaves errors of a top-level load without "require: ".
  PushModuleFrom(ctx, absolute_path, "");
}

}  // namespace js::detail
