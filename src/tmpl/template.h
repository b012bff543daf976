// The template engine: Django's template language, parsed once into an immutable tree and
// executed many times with different contexts.
//
// An Engine holds what templates are parsed with: the filter registry, the file reader and
// the templates directory, and the parsed files. A program makes one per run; nothing here
// is process-wide. Callers: page rendering (load a file, execute it), collections (parse and
// execute a text), the program's filters (registered in the engine's registry before the
// first parse). One thread per engine; an execution may call functions of the context that
// parse and execute other templates. Nothing here throws: every failure comes back as an
// Error whose message is one line naming the sender, the template file, line, column and
// the token near the fault.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tmpl/filter.h"
#include "tmpl/result.h"
#include "tmpl/value.h"

namespace tmpl {

struct TemplateImpl;

// A parsed template. Immutable; shares the templates it extends, includes and imports.
class Template {
 public:
  explicit Template(std::unique_ptr<TemplateImpl> impl);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // The name errors use: the file path as given, or the name passed to ParseString.
  const std::string& name() const;
  const TemplateImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<TemplateImpl> impl_;
};

using TemplatePtr = std::shared_ptr<const Template>;

// Reads a template file whole; a failure's message is the reason alone ("No such file or
// directory"). The default reads with the standard library; a program installs its own, for
// example one that refuses anything but regular files.
using FileReader = std::function<Result<std::string>(const std::string& path)>;

// What an execution hands its filters besides their operands: a program derives its own
// (the page being rendered) and reads it back in its filters. The engine never looks inside.
class Scope {
 public:
  virtual ~Scope() = default;
};

class Engine {
 public:
  // The built-in filters are registered. With a templates directory, every template file
  // (also names computed when a template renders) must clean to a path inside it, and the
  // relative names of parsed texts count from it; without one, templates may lie anywhere
  // and relative names of texts count from the working directory.
  explicit Engine(std::string templates_dir = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Filters are bound by name when a template is parsed: register them before.
  FilterRegistry& filters() { return filters_; }
  const FilterRegistry& filters() const { return filters_; }
  void SetFileReader(FileReader reader) { reader_ = std::move(reader); }
  const std::string& templates_dir() const { return templates_dir_; }

  // Parses a template file. Names in extends, include and import resolve against the
  // directory of the template that holds them; absolute names stay absolute. Templates must
  // not outlive their engine (an extends computed at execution loads through it).
  Result<TemplatePtr> ParseFile(const std::string& path) const;

  // Parses a template text; `name` stands for the file in errors.
  Result<TemplatePtr> ParseString(std::string_view text, std::string name) const;

  // The template file `name` of the templates directory, parsed at its first use and
  // answered from the cache afterwards (a failure is not kept).
  Result<TemplatePtr> Load(const std::string& name);

  // Reads a template file with the installed reader.
  Result<std::string> ReadFile(const std::string& path) const;

 private:
  std::string templates_dir_;
  FilterRegistry filters_;
  FileReader reader_;
  std::map<std::string, TemplatePtr> cache_;  // by full path
};

// Executes a template with a context whose names must be identifiers (ASCII letters,
// digits, '_'). The context is read in place, never copied; `scope` reaches every filter
// the execution calls (FilterArgs::scope).
Result<std::string> Execute(const Template& t, const Map& context, const Scope* scope = nullptr);

// As Execute, appending to `out` (which keeps what was written before a failure).
Status ExecuteTo(const Template& t, const Map& context, std::string& out,
                 const Scope* scope = nullptr);

}  // namespace tmpl
