// The template engine: Django's template language, parsed once into an immutable tree and
// executed many times with different contexts.
//
// Callers: page rendering (parse a file, execute it), collections (parse and execute a text),
// the program's filters (registered in tmpl::Filters() before the first parse). Main thread
// only; an execution may call functions of the context that parse and execute other
// templates. Nothing here throws: every failure comes back as an Error whose message is one
// line naming the sender, the template file, line, column and the token near the fault.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
// example one that refuses anything but regular files. Set before parsing, main thread only.
using FileReader = std::function<Result<std::string>(const std::string& path)>;
void SetFileReader(FileReader reader);

// Parses a template file. Names in extends, include and import resolve against the
// directory of the template that holds them; absolute names stay absolute. With a `root`
// directory, the file and every template it names (also names computed when it renders)
// must clean to paths inside the root: any other name is a template error that names it.
Result<TemplatePtr> ParseFile(const std::string& path, const std::string& root = {});

// Parses a template text; `name` stands for the file in errors. Relative names in
// extends, include and import count from `root`, or from the working directory without
// one; with a root, names that clean to paths outside it are errors, as for ParseFile.
Result<TemplatePtr> ParseString(std::string_view text, std::string name,
                                const std::string& root = {});

// Executes a template with a context whose names must be identifiers (ASCII letters,
// digits, '_'). The context is read in place, never copied.
Result<std::string> Execute(const Template& t, const Map& context);

// As Execute, appending to `out` (which keeps what was written before a failure).
Status ExecuteTo(const Template& t, const Map& context, std::string& out);

}  // namespace tmpl
