// What a parsed template holds, and the set of templates one parse loads together.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tmpl/ast.h"
#include "tmpl/template.h"

namespace tmpl {

struct MacroNode;

struct TemplateImpl {
  std::string name;    // for errors
  std::string dir;     // where its relative names resolve; "" for the working directory
  std::string source;  // the text, which tokens point into while parsing
  NodeList nodes;
  class TemplateSet* set = nullptr;

  // extends: the parent, and every block name with its chain (most derived first).
  const Template* parent = nullptr;
  // extends with a name computed when the template renders (then `parent` is null).
  ExprPtr dynamic_parent;
  Loc dynamic_parent_loc;
  BlockTable blocks;
  std::map<std::string, const BlockNode*, std::less<>> own_blocks;

  // Macros usable in this template: its own and the imported ones, by the name they
  // go by here. Bound when the template starts to render.
  std::vector<std::pair<Name, const MacroNode*>> macros;

  // The size of the last output, to size the next one: a page usually renders to about
  // the size it did before. Only a hint, so relaxed access suffices across threads.
  mutable std::atomic<size_t> last_size{0};
};

// All templates one ParseFile or ParseString loads: the template itself and everything it
// extends, includes and imports (each file once, so templates may include themselves).
// The set owns them; every template handed out keeps its set alive.
class TemplateSet {
 public:
  // Files are read and filters found through `engine`. With a root, every template of the
  // set must lie inside that directory.
  TemplateSet(const Engine& engine, std::string root);
  const Engine& engine() const { return *engine_; }
  // The path of `name`, written in a template whose directory is `dir`: joined to the
  // directory (an absolute name stays absolute) and, when the set has a root, refused
  // unless it cleans to a path inside the root, as a template error at `from`.
  Result<std::string> Resolve(const std::string& dir, std::string_view name, const Loc& from) const;
  // Whether `path` cleans to a path inside the root (always, without a root).
  bool Contains(const std::string& path) const;
  // Loads and parses a file once; later calls answer the same template. A file that is
  // still being parsed (a template including itself) is answered as it is.
  Result<const Template*> Load(const std::string& path, const Loc& from);
  // Parses a text under `name`; its names resolve against `dir` ("" for the working
  // directory).
  Result<const Template*> AddString(std::string_view text, std::string name, std::string dir);
  bool InProgress(const Template* t) const;
  // Tags open across the chain of templates being parsed (each include or extends parses
  // inside a tag), bounded so that the parser's recursion stays within the stack.
  int open_tags = 0;

 private:
  Result<const Template*> Parse(std::string key, std::string name, std::string dir,
                                std::string source);

  const Engine* engine_;
  std::string root_;  // absolute and cleaned; "" when templates may lie anywhere
  std::map<std::string, std::unique_ptr<Template>> templates_;
  std::vector<const Template*> parsing_;
  std::map<std::string, Error> failed_;
};

// Parses `impl.source` into `impl`; called by TemplateSet.
Status ParseTemplate(TemplateImpl& impl, TemplateSet& set);

// The blocks of an extends chain (most derived template first): each name with its
// versions, the most derived first.
BlockTable ChainBlocks(const std::vector<const TemplateImpl*>& chain);

// Binds the macros a template can call (tags_macro.cpp).
void BindMacros(const TemplateImpl& t, RenderState& st);

// Renders a whole template: binds its macros, follows its extends chain.
bool RenderTemplate(const TemplateImpl& t, RenderState& st, std::string& out);

}  // namespace tmpl
