// handleCollections: each collection of a node, its data into ColMap, and with a NavTemplate
// one generated sub-directory per entry.
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "collections/collections.h"
#include "collections/directory_source.h"
#include "collections/functions.h"
#include "config/dump.h"
#include "config/merge.h"
#include "config/records.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "render/context.h"
#include "tmpl/template.h"
#include "webrequest/get_json.h"

namespace quorvel::collections {

namespace {

using config::Value;

// A template text of the configuration, parsed at its first use (so that faults are
// reported in the order the texts are used) and then executed for every entry, outside
// any page.
class Text {
 public:
  Text(render::Site& site, const std::string& text, const char* field)
      : site_(site), text_(text), field_(field) {}

  // The result against `ctx`; a text that does not parse or execute ends the run with
  // "invalid template string for <field> in '<in>'".
  std::string Render(const tmpl::Map& ctx, const std::string& in) {
    if (!parsed_) parsed_ = site_.engine.ParseString(text_, field_);
    const render::PageScope scope(site_, ctx, nullptr);
    helper::Result<std::string> out = parsed_->ok() ? tmpl::Execute(*parsed_->value(), ctx, &scope)
                                                    : helper::Result<std::string>(parsed_->error());
    if (!out) {
      logger::Eexit(out.error(), "invalid template string for %s in '%s'", field_, in);
    }
    return std::move(out).value();
  }

 private:
  render::Site& site_;
  const std::string& text_;
  const char* field_;
  std::optional<tmpl::Result<tmpl::TemplatePtr>> parsed_;
};

void DebugDump(const Value& v) {
  if (logger::Enabled(logger::Level::kDebug)) logger::DText(config::Dump(v));
}

// GoTo with its slashes removed and cleaned; never empty, ".", or going back.
std::string CleanGoTo(const std::string& rendered, const std::string& in) {
  size_t first = rendered.find_first_not_of('/');
  if (first == std::string::npos) {
    logger::Exit("missing NavTemplate.GoTo in collection config in '%s'", in);
  }
  size_t last = rendered.find_last_not_of('/');
  std::string cleaned = helper::CleanPath(rendered.substr(first, last - first + 1));
  if (cleaned.find("..") != std::string::npos) {
    logger::Exit("going back via .. in NavTemplate.GoTo forbidden in collection config in '%s': %s",
                 in, cleaned);
  }
  if (cleaned == ".") {
    logger::Exit("invalid config '.' for NavTemplate.GoTo in collection config in '%s'", in);
  }
  return cleaned;
}

// The list of entries of the data, or the end of the run when the data has no such list.
const config::List& Entries(const Value& data, const config::NavTemplateConfig& nav, bool from_url,
                            const std::string& source) {
  if (!nav.EntriesAttribute.empty() && data.IsMap()) {
    const Value* member = data.Find(nav.EntriesAttribute);
    if (!member || !member->IsList()) {
      DebugDump(data);
      logger::Exit("invalid json data in [%s] from '%s' for entries", nav.EntriesAttribute, source);
    }
    return member->AsList();
  }
  if (nav.EntriesAttribute.empty() && from_url && data.IsList()) return data.AsList();
  DebugDump(data);
  logger::Exit(
      "invalid json data from '%s', need array of objects for entries or object with configured "
      "NavTemplate.EntriesAttribute",
      source);
}

// Generates one sub-directory of `node` per entry.
// `cached` is the entry of the URL source; entries come from URL sources only.
void GenerateEntries(render::Site& site, tree::TreeNode& node, const config::CollectionConfig& c,
                     const config::List& entries, const config::MapPtr& col_ctx,
                     colCacheEntry& cached, const std::string& source) {
  const config::NavTemplateConfig& nav = *c.NavTemplate;
  const std::string& in = node.InputPath;
  const std::string origin = "collection '" + *c.Name + "' in '" + in + "'";
  Text tpl(site, nav.Template, "NavTemplate.Template");
  Text data_key(site, nav.DataKey, "NavTemplate.DataKey");
  Text go_to(site, nav.GoTo, "NavTemplate.GoTo");
  Text navname_text(site, nav.Navname, "NavTemplate.Navname");
  Text body_text(site, nav.Body, "NavTemplate.Body");
  // Entries point into the cached document, which only grows: they stay valid while the
  // generated nodes below handle their own collections.
  for (size_t i = 0; i < entries.size(); ++i) {
    const Value& entry = entries[i];
    config::MapPtr ctx;
    config::MergeMap(ctx, col_ctx);
    if (!entry.IsMap()) {
      DebugDump(entry);
      logger::Exit("no json object for entry index %d from '%s'", static_cast<int>(i), source);
    }
    config::MergeMap(ctx, entry.map_ptr());

    std::string tpl_name = nav.Template.empty() ? std::string() : tpl.Render(*ctx, in);
    if (tpl_name.empty()) tpl_name = node.Config.Template.value_or("");
    const std::string key = nav.DataKey.empty() ? std::string() : data_key.Render(*ctx, in);
    const std::string sub_dir = CleanGoTo(go_to.Render(*ctx, in), in);
    const std::string navname = nav.Navname.empty() ? std::string() : navname_text.Render(*ctx, in);
    const std::string body = nav.Body.empty() ? std::string() : body_text.Render(*ctx, in);

    if (cached.hit > 1 && !cached.navnames.empty() && cached.navnames.back() == navname) {
      logger::Exit("collection request loop detected for in '%s' for : %s", in, source);
    }
    cached.navnames.push_back(navname);
    const helper::Status added =
        node.addSubNode(tpl_name, sub_dir, navname, entry, key, body, nav.Hidden, origin);
    if (!added) logger::Exit("%s", added.error().message);
  }
}

// Whether `dir`, the directory of a directory source, is missing below a generated
// directory that has no directory on disk either. Directory sources are inherited through
// Collections, and "." (or any relative path) of a generated page names nothing: such a
// collection is empty there instead of failing every generated page.
bool NoDirectoryBelowGenerated(const tree::TreeNode& node, const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) != 0 && errno == ENOENT &&
         ::stat(node.InputPath.c_str(), &st) != 0 && errno == ENOENT;
}

void HandleCollection(render::Site& site, Collections& collections, tree::TreeNode& node,
                      const config::CollectionConfig& c) {
  const std::string& in = node.InputPath;
  if (!c.Name || c.Name->empty()) logger::Exit("missing Name in collection config in '%s'", in);
  if ((!c.URL || c.URL->empty()) && !c.Directory) {
    logger::Exit("missing URL and Directory in collection config in '%s'", in);
  }
  if (!node.ColMap) node.ColMap = std::make_shared<const config::MapString>();

  // The collection context: NewContext's names, This and Data of the node.
  std::shared_ptr<tmpl::Map> ctx = render::NewContext(site, nullptr);
  (*ctx)["This"] = config::ToValue(node.Config.This);
  (*ctx)["Data"] = node.Config.Data ? Value(node.Config.Data) : Value();
  const config::MapPtr col_ctx = ctx;

  Value data;
  std::string source;
  colCacheEntry* cached = nullptr;
  if (c.URL) {
    const std::string url = Text(site, *c.URL, "Collection Element.URL").Render(*ctx, in);
    source = "URL " + url;
    auto& colCache = collections.colCache;
    auto it = colCache.find(url);
    if (it != colCache.end()) {
      it->second.hit++;
    } else {
      logger::N("reading collection from: %s", source);
      auto doc = webrequest::GetJSON(site.web, url);
      if (!doc) logger::Exit("%s", doc.error().message);
      it = colCache.emplace(url, colCacheEntry{std::move(doc).value(), 0, {}}).first;
    }
    cached = &it->second;
    data = cached->data;
  } else {
    if (c.Directory->Path.find('\0') != std::string::npos) {
      logger::Exit("the Directory.Path of collection '%s' in '%s' holds a NUL character", *c.Name,
                   in);
    }
    const std::string dir = node.ResolveInputPath(c.Directory->Path);
    source = "DIR " + dir;
    if (NoDirectoryBelowGenerated(node, dir)) {
      logger::I("collection '%s' in '%s' is empty: '%s' does not exist", *c.Name, in, dir);
      data = Value(config::List());
    } else {
      logger::N("reading collection from: %s", source);
      data = ReadDirectorySource(site, node, *c.Directory, dir);
    }
  }

  config::MapString col_map = *node.ColMap;
  col_map[*c.Name] = data;
  node.ColMap = std::make_shared<const config::MapString>(std::move(col_map));

  if (!c.NavTemplate) return;
  const config::List& entries = Entries(data, *c.NavTemplate, cached != nullptr, source);
  GenerateEntries(site, node, c, entries, col_ctx, *cached, source);
}

}  // namespace

void handleCollections(render::Site& site, Collections& collections, tree::TreeNode& node) {
  for (const auto& c : node.Config.Collections) HandleCollection(site, collections, node, c);
  for (const auto& c : node.Config.This.Collections) HandleCollection(site, collections, node, c);
}

}  // namespace quorvel::collections
