/*
 * Turns a Markdown page's text into its effective configuration and its template context. The text
 * is split at a leading YAML header, and the header is decoded and merged over the node's
 * configuration. The body is rendered whole and in parts cut at "---" lines. The navigation built
 * for the node then fills the context along with the configuration records.
 * processMarkdownWithHeader runs these steps in that order, and each failure ends it early.
 */
#include "render/page.h"

#include <re2/re2.h>

#include "config/dump.h"
#include "config/merge.h"
#include "config/records.h"
#include "config/yaml_decode.h"
#include "helper/string.h"
#include "logger/logger.h"
#include "markdown/markdown.h"
#include "render/context.h"
#include "render/navigation.h"

namespace quorvel::render {
namespace {

using config::Value;

// Byte-wise (Latin-1) matching: a page need not be valid UTF-8, and "." must still match
// every byte of its header.
RE2::Options BytePattern() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

// The opener is a line that is exactly "---": a thematic break ("-----") or "---title: x"
// opens no header. The empty alternative comes first so that "---\n---\n" is an empty header.
const RE2& HeaderPattern() {
  // The lazy .*? stops at the first closing "---" line, so a later one stays in the body. The
  // optional \r after each \n also accepts line breaks written as LF CR.
  static const RE2 re("(?s)^---\\r?\\n(?:|.*?\\r?\\n\\r?)---\\r?\\n\\r?", BytePattern());
  return re;
}

const RE2& PartSeparator() {
  static const RE2 re("\\r?\\n\\r?---\\r?\\n\\r?", BytePattern());
  return re;
}

Value NavList(const std::vector<NavElementPtr>& elements) {
  config::List list;
  list.reserve(elements.size());
  for (const auto& e : elements) list.emplace_back(tmpl::RecordPtr(e));
  return Value(std::move(list));
}

}  // namespace

PageText SplitHeader(std::string_view text) {
  re2::StringPiece header;
  // With one submatch requested, `header` receives the whole match, delimiters included. Its
  // length is therefore where the body starts.
  if (!HeaderPattern().Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                             RE2::ANCHOR_START, &header, 1)) {
    return {std::nullopt, text};
  }
  return {helper::ReplaceAllText(std::string_view(header.data(), header.size()), "\t", "    "),
          text.substr(header.size())};
}

std::vector<std::string_view> SplitParts(std::string_view body) {
  std::vector<std::string_view> parts;
  re2::StringPiece match;
  size_t start = 0;
  size_t pos = 0;
  // For "a\n---\nb" the separator matches at offset 1 with length 5, giving part "a". Then start
  // becomes 6, and the push after the loop adds "b". The separator needs a line break before it,
  // so a body opening with "---\n" is not cut there.
  while (pos <= body.size() &&
         PartSeparator().Match(re2::StringPiece(body.data(), body.size()), pos, body.size(),
                               RE2::UNANCHORED, &match, 1)) {
    size_t at = match.data() - body.data();
    parts.push_back(body.substr(start, at - start));
    start = pos = at + match.size();
  }
  parts.push_back(body.substr(start));
  return parts;
}

helper::Result<config::PathConfig> PageConfig(const tree::TreeNode& node,
                                              const std::optional<std::string>& header,
                                              const std::string& name) {
  config::PathConfig cfg;
  if (!header) {
    config::Merge(cfg, node.Config);
    return cfg;
  }
  logger::D("found yaml header in '%s', merging config", name);
  std::vector<config::NearMissKey> near_misses;
  if (auto decoded = config::DecodePathConfig(*header, cfg, &near_misses); !decoded) {
    return helper::FailWith(base::InFile(decoded.error(), name),
                            "could not parse YAML header from '%s'", name);
  }
  // Keys that nearly match a known key only produce warnings; decoding has already succeeded.
  for (const auto& key : near_misses) logger::W("%s", key.Message(name));
  logger::D("merging config with upper config");
  config::MergeKeepingThis(cfg, node.Config);
  if (logger::Enabled(logger::Level::kDebug)) logger::DText(config::Dump(config::ToValue(cfg)));
  return cfg;
}

markdown::RenderedBody RenderPageBody(std::string_view body, const config::PathConfig& cfg) {
  const bool highlight = cfg.Markdown && cfg.Markdown->ChromaRenderer.value_or(false);
  std::string style = "monokai";
  if (cfg.Markdown && cfg.Markdown->ChromaStyle && !cfg.Markdown->ChromaStyle->empty()) {
    style = *cfg.Markdown->ChromaStyle;
  }
  const bool footnotes = cfg.Markdown && cfg.Markdown->Footnotes.value_or(false);
  // SplitParts works on the raw Markdown body, so the parts are cut before rendering, and each
  // part is rendered on its own terms.
  return markdown::RenderBody(body, SplitParts(body), {highlight, style, footnotes});
}

helper::Result<std::unique_ptr<tmpl::Map>> PageContext(Site& site, tree::TreeNode& node,
                                                       const config::PathConfig& cfg,
                                                       markdown::RenderedBody rendered) {
  config::List body_parts;
  for (std::string& part : rendered.parts) body_parts.push_back(Value::Safe(std::move(part)));

  auto built = buildNavigation(node);
  if (!built) return built.error();
  Navigation nav = std::move(built).value();
  std::unique_ptr<tmpl::Map> context = NewContext(site, &node);
  tmpl::Map& ctx = *context;
  ctx["This"] = config::ToValue(cfg.This);
  ctx["Meta"] = config::ToValue(cfg.Meta);
  ctx["Markdown"] = config::ToValue(cfg.Markdown);
  ctx["Data"] = cfg.Data ? Value(cfg.Data) : Value();
  ctx["ColMap"] = node.root->ColMap ? Value(node.root->ColMap) : Value();
  ctx["NavActive"] = NavList(nav.NavActive);
  ctx["Body"] = Value::Safe(std::move(rendered.whole));
  ctx["CurrentPath"] = node.CurrentNavPath();

  // The navigation map and list become Values once, so the same Values can go both to the fallback
  // element's SubMap and SubSlice and to NavMap and NavSlice.
  Value nav_map(std::move(nav.NavMap));
  Value nav_slice(std::move(nav.NavSlice));
  // The page's NavElement is the deepest active entry. When no entry is active, an element is
  // built from the node itself: it is active, links back to the root and has the whole top level
  // as its sub entries.
  if (!nav.NavActive.empty()) {
    ctx["NavElement"] = Value(tmpl::RecordPtr(nav.NavActive.back()));
  } else {
    auto el = std::make_shared<NavElement>();
    el->GoTo = node.BackToRootPath();
    el->Active = true;
    el->ColMap = node.ColMap ? Value(node.ColMap) : Value();
    el->Data = node.Config.Data ? Value(node.Config.Data) : Value();
    el->This = config::ToValue(node.Config.This);
    el->SubMap = nav_map;
    el->SubSlice = nav_slice;
    ctx["NavElement"] = Value(tmpl::RecordPtr(el));
  }
  ctx["NavMap"] = std::move(nav_map);
  ctx["NavSlice"] = std::move(nav_slice);
  ctx["BodyParts"] = Value(std::move(body_parts));
  return context;
}

helper::Result<Page> processMarkdownWithHeader(Site& site, tree::TreeNode& node,
                                               std::string_view text, const std::string& name) {
  auto [header, body] = SplitHeader(text);
  auto cfg = PageConfig(node, header, name);
  if (!cfg) return cfg.error();
  Page page;
  page.Config = std::move(cfg).value();
  // The body is rendered with the merged configuration, so Markdown settings from the header
  // apply. The rendered body is handed over by value to become Body and BodyParts.
  auto context = PageContext(site, node, page.Config, RenderPageBody(body, page.Config));
  if (!context) return context.error();
  page.Context = std::move(context).value();
  return page;
}

}  // namespace quorvel::render
