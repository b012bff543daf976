// CommonJS-style modules.
//
// A module file's text becomes the body of a function of `module`: the header
// "(function(module) {var require = module.require;var exports = module.exports;var
// __dirname = module.__dirname;" stands on the file's first line (so line numbers in errors
// are the file's own) and the footer is a line break and "})". The function is called with
// `module` ({exports: {}, require, __dirname}) and `this` = module.exports; a value it
// returns other than undefined becomes the module value (and module.exports), otherwise
// module.exports is. Modules are cached per interpreter by absolute path; a module that is
// being loaded answers its exports so far to a circular require.
//
// require(id), relative to the requiring module's directory: "" fails with "Empty module
// name"; "./x", "../x" are joined to the directory, "/x" stays, any other id is looked up
// as node_modules/<id> in that directory only. Candidates: the path if it ends in ".js" or
// ".json", else path.js, path.json, path. A directory is entered through package.json
// "main" (a name without a leading "." gets "./") or ./index.js. No candidate: "Module not
// found: <id>"; so is a module outside the interpreter's module root (its real path, symbolic
// links followed, checked for the file and for a directory before its package.json is read).
// A ".json" file gives its parsed value. Loader failures are thrown as
// Errors with the prefix "require: ".
//
// Called inside protected calls only: failures are thrown as script errors.
#pragma once

#include <duktape.h>

#include <string>

namespace js::detail {

// Adds the module cache to the heap's stash.
void InstallModules(duk_context* ctx);

// `path` made absolute against the working directory and cleaned lexically.
std::string AbsolutePath(const std::string& path);

// `path` with every symbolic link followed, made absolute; `path` made absolute when it
// cannot be resolved.
std::string RealPath(const std::string& path);

// Pushes the module value of the file at `absolute_path`, loading it unless cached.
void PushModule(duk_context* ctx, const std::string& absolute_path);

}  // namespace js::detail
