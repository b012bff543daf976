// The public API and template loading.
#include "tmpl/template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tmpl/parser.h"
#include "tmpl/template_impl.h"

namespace tmpl {
namespace {

// Bounds how many templates can be in the middle of parsing at once, counted by the `parsing_`
// stack.
constexpr size_t kMaxLoadDepth = 64;

// Accepts ASCII letters, digits and '_' only, and does not reject a leading digit, so "1x" passes.
bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
  std::error_code ec;
  // A directory is rejected first, with its own message.
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only a stream in the bad state counts as a failure, so an empty file reads as an empty string.
  if (in.bad()) {
    error = "read failed";
    return false;
  }
  out = std::move(ss).str();
  return true;
}

std::string DirOf(const std::string& path) {
  // A bare file name has an empty parent, and Resolve then uses names as they are given.
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir;
}

}  // namespace

Template::Template(std::unique_ptr<TemplateImpl> impl) : impl_(std::move(impl)) {}
Template::~Template() = default;
const std::string& Template::name() const {
  return impl_->name;
}

namespace {

// The path made absolute against the working directory and cleaned lexically (links are
// not followed, as in a name's own text).
std::string AbsoluteClean(const std::string& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  // If the path cannot be made absolute, the given path is cleaned as it is.
  if (ec) abs = path;
  std::string clean = abs.lexically_normal().string();
  // A trailing '/' is dropped, except for "/" itself: with working directory /srv, "t/../a/./"
  // becomes "/srv/a".
  if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

bool Inside(const std::string& root, const std::string& clean_path) {
  if (root == "/") return true;
  // The root must be followed by '/', so root "/srv/tpl" does not contain "/srv/tplx/a"; the root
  // itself is not inside.
  return clean_path.size() > root.size() && clean_path.starts_with(root) &&
         clean_path[root.size()] == '/';
}

Error OutsideRoot(std::string_view name, const Loc& from) {
  return LocatedError(
      kSenderLoader, from,
      "template name '" + std::string(name) + "' points outside the templates directory");
}

}  // namespace

TemplateSet::TemplateSet(const Engine& engine, std::string root)
    : engine_(&engine), root_(root.empty() ? root : AbsoluteClean(root)) {}

Result<std::string> TemplateSet::Resolve(const std::string& dir, std::string_view name,
                                         const Loc& from) const {
  // Absolute names, and any name when `dir` is empty, are used as given; otherwise they are joined
  // to `dir`. The containment check then runs on the cleaned absolute form.
  std::string path =
      name.starts_with('/') || dir.empty() ? std::string(name) : dir + "/" + std::string(name);
  if (!Contains(path)) return OutsideRoot(name, from);
  return path;
}

bool TemplateSet::Contains(const std::string& path) const {
  return root_.empty() || Inside(root_, AbsoluteClean(path));
}

Result<const Template*> TemplateSet::Load(const std::string& path, const Loc& from) {
  // The cache key is cleaned lexically, so "a/./b.html" and "a/b.html" share an entry; a relative
  // and an absolute spelling of one file do not.
  std::string key = std::filesystem::path(path).lexically_normal().string();
  if (auto it = templates_.find(key); it != templates_.end()) {
    // A template that failed to parse stays in `templates_`, but asking for it again returns its
    // stored error.
    if (auto f = failed_.find(key); f != failed_.end()) return f->second;
    // This also returns a template still being parsed, because Parse fills the slot before it
    // parses; InProgress tells callers which ones those are.
    return it->second.get();
  }
  if (parsing_.size() >= kMaxLoadDepth) {
    return LocatedError(
        kSenderLoader, from,
        "templates nest too deeply (more than " + std::to_string(kMaxLoadDepth) + " files)");
  }
  auto read = engine_->ReadFile(path);
  if (!read) {
    return LocatedError(kSenderLoader, from,
                        "cannot read template '" + path + "': " + read.error().message);
  }
  return Parse(std::move(key), path, DirOf(path), std::move(read).value());
}

Result<const Template*> TemplateSet::AddString(std::string_view text, std::string name,
                                               std::string dir) {
  // Texts are keyed apart from file paths by a leading control byte and the table's current size,
  // so two texts with the same name get separate entries.
  std::string key = "\x01" + std::to_string(templates_.size()) + ":" + name;
  return Parse(std::move(key), std::move(name), std::move(dir), std::string(text));
}

bool TemplateSet::InProgress(const Template* t) const {
  for (const Template* p : parsing_) {
    if (p == t) return true;
  }
  return false;
}

Result<const Template*> TemplateSet::Parse(std::string key, std::string name, std::string dir,
                                           std::string source) {
  auto impl = std::make_unique<TemplateImpl>();
  impl->name = std::move(name);
  impl->dir = std::move(dir);
  impl->source = std::move(source);
  impl->set = this;
  TemplateImpl* raw = impl.get();
  // The slot is filled before parsing so that a nested Load of the same key finds it; the
  // unique_ptr keeps the Template at a stable address.
  auto& slot = templates_[key];
  slot = std::make_unique<Template>(std::move(impl));
  const Template* t = slot.get();
  parsing_.push_back(t);
  // `parsing_` holds this template only while ParseTemplate runs; the pop comes before the result
  // is checked, so the stack unwinds on failure too.
  Status s = ParseTemplate(*raw, *this);
  parsing_.pop_back();
  if (!s) {
    // Kept (others may point at it) but never handed out again.
    failed_.emplace(key, s.error());
    return s.error();
  }
  return t;
}

Status ParseTemplate(TemplateImpl& impl, TemplateSet& set) {
  SourceMap sm(impl.source, &impl.name);
  auto tokens = LexTemplate(sm);
  if (!tokens) return tokens.error();
  Parser parser(impl, set, sm, std::move(tokens).value());
  if (Status s = parser.ParseAll(); !s) return s;
  // With a parent known at parse time, the block table is built once here; dynamic parents are
  // handled at render.
  if (impl.parent) {
    std::vector<const TemplateImpl*> chain;
    for (const TemplateImpl* p = &impl; p; p = p->parent ? &p->parent->impl() : nullptr) {
      chain.push_back(p);
    }
    impl.blocks = ChainBlocks(chain);
  }
  return {};
}

BlockTable ChainBlocks(const std::vector<const TemplateImpl*>& chain) {
  BlockTable blocks;
  // The chain is walked from the root, and each version is inserted at the front, so the most
  // derived version comes first: a child overriding base's "content" gives [child, base].
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const auto& [name, block] : (*it)->own_blocks) {
      BlockChain& versions = blocks[name];
      versions.insert(versions.begin(), block);
    }
  }
  return blocks;
}

namespace {

// The parent that `t`'s extends names by a variable, loaded against `t`'s directory;
// `chain` holds the templates already in the extends chain.
Result<const TemplateImpl*> LoadDynamicParent(const TemplateImpl& t,
                                              const std::vector<const TemplateImpl*>& chain,
                                              RenderState& st) {
  Value tmp;
  // A null result means evaluation failed, and the error is already stored in `st`.
  const Value* name = t.dynamic_parent->Eval(st, tmp);
  if (!name) return st.error();
  const Loc& at = t.dynamic_parent_loc;
  if (!name->IsString() || name->AsString().empty()) {
    return LocatedError(kSenderExecution, at,
                        "'extends' expects a template name, got " + std::string(KindName(*name)));
  }
  auto resolved = t.set->Resolve(t.dir, name->AsString(), at);
  if (!resolved) return resolved.error();
  const std::string& path = resolved.value();
  auto parent = t.set->Load(path, at);
  if (!parent) return parent.error();
  const TemplateImpl* p = &parent.value()->impl();
  // The new parent's parse-time chain is walked, and any template already in `chain` is reported
  // as an extends loop.
  for (const TemplateImpl* q = p; q; q = q->parent ? &q->parent->impl() : nullptr) {
    if (std::find(chain.begin(), chain.end(), q) != chain.end()) {
      return LocatedError(kSenderExecution, at,
                          "extends loop: '" + path + "' extends '" + t.name + "'");
    }
  }
  return p;
}

}  // namespace

bool RenderTemplate(const TemplateImpl& t, RenderState& st, std::string& out) {
  // Checked before any work, so runaway recursion through includes, macros or blocks stops with a
  // located error.
  if (st.depth >= kMaxRenderDepth) {
    return st.Fail(LocatedError(kSenderExecution, Loc{&t.name, 0, 0, {}},
                                "templates nest too deeply (more than " +
                                    std::to_string(kMaxRenderDepth) +
                                    " includes, macro calls or blocks)"));
  }
  // The extends chain, most derived first. Parents named by a variable are loaded now,
  // and the chain's block table is then built for this rendering.
  std::vector<const TemplateImpl*> chain;
  bool dynamic = false;
  for (const TemplateImpl* p = &t; p;) {
    chain.push_back(p);
    if (p->parent) {
      p = &p->parent->impl();
    } else if (p->dynamic_parent) {
      auto parent = LoadDynamicParent(*p, chain, st);
      if (!parent) return st.Fail(parent.error());
      p = parent.value();
      dynamic = true;
    } else {
      p = nullptr;
    }
  }
  BlockTable dynamic_blocks;
  // A chain with a dynamic parent builds its block table for each render; without one, the table
  // from parse time is used, or none when the template extends nothing.
  if (dynamic) dynamic_blocks = ChainBlocks(chain);
  ++st.depth;
  // The caller's block table is saved and restored, because a nested render replaces it.
  const BlockTable* saved_blocks = st.blocks;
  st.blocks = dynamic ? &dynamic_blocks : t.parent ? &t.blocks : nullptr;
  st.PushFrame();
  // Macros of every template in the chain are bound in one frame, from the root down.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) BindMacros(**it, st);
  // Only the root's nodes are rendered; derived templates contribute through the block table.
  bool ok = RenderNodes(chain.back()->nodes, st, out);
  st.PopFrame();
  st.blocks = saved_blocks;
  --st.depth;
  return ok;
}

Engine::Engine(std::string templates_dir) : templates_dir_(std::move(templates_dir)) {
  RegisterBuiltinFilters(filters_);
}

Engine::~Engine() = default;

Result<std::string> Engine::ReadFile(const std::string& path) const {
  if (reader_) return reader_(path);
  std::string source, error;
  // The reason has no sender; Load adds the path and the location.
  if (!ReadWholeFile(path, source, error)) return Error{"", error};
  return source;
}

Result<TemplatePtr> Engine::ParseFile(const std::string& path) const {
  const std::string& root = templates_dir_;
  auto set = std::make_shared<TemplateSet>(*this, root);
  if (!set->Contains(path)) {
    // The name as the caller wrote it below the root.
    std::string_view name = path;
    // The error names the path relative to the root when it was written below it.
    if (name.starts_with(root + "/")) name.remove_prefix(root.size() + 1);
    return OutsideRoot(name, Loc{&path, 0, 0, {}});
  }
  auto t = set->Load(path, Loc{});
  if (!t) {
    const Error& e = t.error();
    // Errors without a location, such as a depth error raised with an empty Loc, are wrapped with
    // the loader as sender.
    if (IsLocated(e)) return e;
    return LocatedError(kSenderLoader, Loc{}, e.message);
  }
  // The aliasing shared_ptr points at the template but owns the whole set, which keeps every
  // template it loaded alive.
  return TemplatePtr(set, t.value());
}

Result<TemplatePtr> Engine::ParseString(std::string_view text, std::string name) const {
  auto set = std::make_shared<TemplateSet>(*this, templates_dir_);
  // The texts' directory is the templates directory, so their relative names count from it.
  auto t = set->AddString(text, std::move(name), templates_dir_);
  if (!t) return t.error();
  return TemplatePtr(set, t.value());
}

Result<TemplatePtr> Engine::Load(const std::string& name) {
  const std::string path = templates_dir_ + "/" + name;
  // Only successes are stored, so a failed name is parsed again on the next call.
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  auto parsed = ParseFile(path);
  if (!parsed) return parsed.error();
  return cache_.emplace(path, std::move(parsed).value()).first->second;
}

Status ExecuteTo(const Template& t, const Map& context, std::string& out, const Scope* scope) {
  const TemplateImpl& impl = t.impl();
  for (const auto& [name, value] : context) {
    // Every context name is checked before rendering starts.
    if (!IsIdentifier(name)) {
      return LocatedError(
          kSenderExecution, Loc{&impl.name, 0, 0, {}},
          "context name '" + name + "' is not an identifier (ASCII letters, digits and '_')");
    }
  }
  RenderState st(context, scope);
  if (!RenderTemplate(impl, st, out)) {
    Error e = st.error();
    // An error without a location gets the template's name and keeps its sender, or the execution
    // sender when it has none.
    if (!IsLocated(e))
      e = LocatedError(e.sender.empty() ? kSenderExecution : e.sender, Loc{&impl.name, 0, 0, {}},
                       e.message);
    return e;
  }
  return {};
}

Result<std::string> Execute(const Template& t, const Map& context, const Scope* scope) {
  const TemplateImpl& impl = t.impl();
  std::string out;
  const size_t last = impl.last_size.load(std::memory_order_relaxed);
  // Reserves the previous output size plus an eighth, or one and a half times the source size on
  // the first run: 800 gives 900, and a first run on a 1000-byte source gives 1500.
  out.reserve(last > 0 ? last + last / 8 : impl.source.size() + impl.source.size() / 2);
  Status s = ExecuteTo(t, context, out, scope);
  if (!s) return s.error();
  // A relaxed store suffices because the size is only a capacity hint.
  impl.last_size.store(out.size(), std::memory_order_relaxed);
  return out;
}

}  // namespace tmpl
