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

// A URL source: its document from the run's JSON cache, and its colCache entry, counted as
// a hit when the source was used before; its first use logs a NOTICE naming `source`.
struct UrlSource {
  Value data;
  colCacheEntry* entry;
};
helper::Result<UrlSource> Fetch(render::Site& site, Collections& collections,
                                const std::string& url, const std::string& source) {
  auto& colCache = collections.colCache;
  auto it = colCache.find(url);
  if (it != colCache.end()) {
    it->second.hit++;
  } else {
    logger::N("reading collection from: %s", source);
  }
  auto doc = webrequest::GetJSON(site.web, url);
  if (!doc) return doc.error();
  if (it == colCache.end()) it = colCache.emplace(url, colCacheEntry{}).first;
  return UrlSource{std::move(doc).value(), &it->second};
}

// A template text of the configuration, parsed at its first use (so that faults are
// reported in the order the texts are used) and then executed for every entry, outside
// any page.
class Text {
 public:
  Text(render::Site& site, const std::string& text, const char* field)
      : site_(site), text_(text), field_(field) {}

  // The result against `ctx`; a text that does not parse or execute fails with
  // "invalid template string for <field> in '<in>' (Error: ...)".
  helper::Result<std::string> Render(const tmpl::Map& ctx, const std::string& in) {
    if (!parsed_) parsed_ = site_.engine.ParseString(text_, field_);
    const render::PageScope scope(site_, ctx, nullptr);
    helper::Result<std::string> out = parsed_->ok() ? tmpl::Execute(*parsed_->value(), ctx, &scope)
                                                    : helper::Result<std::string>(parsed_->error());
    if (!out) {
      return helper::FailWith(out.error(), "invalid template string for %s in '%s'", field_, in);
    }
    return out;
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
helper::Result<std::string> CleanGoTo(const std::string& rendered, const std::string& in) {
  size_t first = rendered.find_first_not_of('/');
  if (first == std::string::npos) {
    return helper::Failf("missing NavTemplate.GoTo in collection config in '%s'", in);
  }
  size_t last = rendered.find_last_not_of('/');
  std::string cleaned = helper::CleanPath(rendered.substr(first, last - first + 1));
  if (cleaned.find("..") != std::string::npos) {
    return helper::Failf(
        "going back via .. in NavTemplate.GoTo forbidden in collection config in '%s': %s", in,
        cleaned);
  }
  if (cleaned == ".") {
    return helper::Failf("invalid config '.' for NavTemplate.GoTo in collection config in '%s'",
                         in);
  }
  return cleaned;
}

// The list of entries of the data; the data is dumped at DEBUG when it has no such list.
helper::Result<const config::List*> Entries(const Value& data, const config::NavTemplateConfig& nav,
                                            bool from_url, const std::string& source) {
  if (!nav.EntriesAttribute.empty() && data.IsMap()) {
    const Value* member = data.Find(nav.EntriesAttribute);
    if (!member || !member->IsList()) {
      DebugDump(data);
      return helper::Failf("invalid json data in [%s] from '%s' for entries", nav.EntriesAttribute,
                           source);
    }
    return &member->AsList();
  }
  if (nav.EntriesAttribute.empty() && from_url && data.IsList()) return &data.AsList();
  DebugDump(data);
  return helper::Failf(
      "invalid json data from '%s', need array of objects for entries or object with configured "
      "NavTemplate.EntriesAttribute",
      source);
}

// The rendered text of an optional field: empty when the field is.
helper::Result<std::string> RenderIfSet(Text& text, const std::string& field, const tmpl::Map& ctx,
                                        const std::string& in) {
  if (field.empty()) return std::string();
  return text.Render(ctx, in);
}

// Generates one sub-directory of `node` per entry.
// `cached` is the entry of the URL source; entries come from URL sources only.
helper::Status GenerateEntries(render::Site& site, tree::TreeNode& node,
                               const config::CollectionConfig& c, const config::List& entries,
                               const config::MapPtr& col_ctx, colCacheEntry& cached,
                               const std::string& source) {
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
      return helper::Failf("no json object for entry index %d from '%s'", static_cast<int>(i),
                           source);
    }
    config::MergeMap(ctx, entry.map_ptr());

    auto tpl_name = RenderIfSet(tpl, nav.Template, *ctx, in);
    if (!tpl_name) return tpl_name.error();
    if (tpl_name.value().empty()) tpl_name = node.Config.Template.value_or("");
    auto key = RenderIfSet(data_key, nav.DataKey, *ctx, in);
    if (!key) return key.error();
    auto rendered_go_to = go_to.Render(*ctx, in);
    if (!rendered_go_to) return rendered_go_to.error();
    auto sub_dir = CleanGoTo(rendered_go_to.value(), in);
    if (!sub_dir) return sub_dir.error();
    auto navname = RenderIfSet(navname_text, nav.Navname, *ctx, in);
    if (!navname) return navname.error();
    auto body = RenderIfSet(body_text, nav.Body, *ctx, in);
    if (!body) return body.error();

    if (cached.hit > 1 && !cached.navnames.empty() && cached.navnames.back() == navname.value()) {
      return helper::Failf("collection request loop detected for in '%s' for : %s", in, source);
    }
    cached.navnames.push_back(navname.value());
    // A refusal of the generated directory, or a failure of its own collections.
    if (helper::Status added =
            node.addSubNode(tpl_name.value(), sub_dir.value(), navname.value(), entry, key.value(),
                            body.value(), nav.Hidden, origin);
        !added) {
      return helper::Exiting(added.error());
    }
  }
  return {};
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

helper::Status HandleCollection(render::Site& site, Collections& collections, tree::TreeNode& node,
                                const config::CollectionConfig& c) {
  const std::string& in = node.InputPath;
  if (!c.Name || c.Name->empty()) {
    return helper::Failf("missing Name in collection config in '%s'", in);
  }
  if ((!c.URL || c.URL->empty()) && !c.Directory) {
    return helper::Failf("missing URL and Directory in collection config in '%s'", in);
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
    auto url = Text(site, *c.URL, "Collection Element.URL").Render(*ctx, in);
    if (!url) return url.error();
    source = "URL " + url.value();
    auto fetched = Fetch(site, collections, url.value(), source);
    if (!fetched) return fetched.error();
    cached = fetched.value().entry;
    data = std::move(fetched).value().data;
  } else {
    if (c.Directory->Path.find('\0') != std::string::npos) {
      return helper::Failf("the Directory.Path of collection '%s' in '%s' holds a NUL character",
                           *c.Name, in);
    }
    const std::string dir = node.ResolveInputPath(c.Directory->Path);
    source = "DIR " + dir;
    if (NoDirectoryBelowGenerated(node, dir)) {
      logger::I("collection '%s' in '%s' is empty: '%s' does not exist", *c.Name, in, dir);
      data = Value(config::List());
    } else {
      logger::N("reading collection from: %s", source);
      auto pages = ReadDirectorySource(site, node, *c.Directory, dir);
      if (!pages) return pages.error();
      data = std::move(pages).value();
    }
  }

  config::MapString col_map = *node.ColMap;
  col_map[*c.Name] = data;
  node.ColMap = std::make_shared<const config::MapString>(std::move(col_map));

  if (!c.NavTemplate) return {};
  auto entries = Entries(data, *c.NavTemplate, cached != nullptr, source);
  if (!entries) return entries.error();
  return GenerateEntries(site, node, c, *entries.value(), col_ctx, *cached, source);
}

}  // namespace

helper::Status handleCollections(render::Site& site, Collections& collections,
                                 tree::TreeNode& node) {
  for (const auto* list : {&node.Config.Collections, &node.Config.This.Collections}) {
    for (const auto& c : *list) {
      if (helper::Status handled = HandleCollection(site, collections, node, c); !handled) {
        return handled;
      }
    }
  }
  return {};
}

}  // namespace quorvel::collections
