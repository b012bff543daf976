/*
 * Implements the markdown, json, relative_path and dump filters and registers them, with closures
 * around the image_process and image_size filters, in a run's registry. Parameter mistakes come
 * back as engine errors, not exceptions, and relative_path alone reads the page being rendered.
 */
#include "filter/filters.h"

#include <memory>
#include <utility>

#include "config/dump.h"
#include "filter/image_process.h"
#include "filter/image_size.h"
#include "filter/json_writer.h"
#include "markdown/markdown.h"
#include "render/site.h"

namespace quorvel::filter {

using tmpl::Value;

// Parameters are comma-separated key=value pairs and only s= is known; each s= turns highlighting
// on and the last one names the style, so "s=a,s=b" uses b. Text after a second '=' is dropped
// ("s=a=b" gives a), and an empty element, as after a trailing comma, fails for want of '='.
tmpl::Result<Value> MarkdownFilter(const tmpl::FilterArgs& args) {
  const std::string param = args.param ? args.param->ToString() : "";
  bool highlight = false;
  std::string style;
  if (!param.empty()) {
    size_t start = 0;
    for (;;) {
      size_t comma = param.find(',', start);
      std::string_view element = std::string_view(param).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t eq = element.find('=');
      if (eq == std::string_view::npos) {
        return tmpl::MakeError("filter:markdown", "invalid parameter: " + std::string(element));
      }
      std::string_view key = element.substr(0, eq);
      if (key != "s")
        return tmpl::MakeError("filter:markdown", "unknown parameter '" + std::string(key) + "='");
      std::string_view value = element.substr(eq + 1);
      value = value.substr(0, value.find('='));
      if (value.empty()) {
        return tmpl::MakeError("filter:markdown", "need a syntax sheme name for parameter 's='");
      }
      style = value;
      highlight = true;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return Value::Safe(markdown::RenderMarkdown(args.input.ToString(), highlight, style));
}

// Any comma-separated element exactly equal to pretty turns on indenting; other elements are
// ignored, so "x,pretty" is pretty and "Pretty" is not.
tmpl::Result<Value> JSONFilter(const tmpl::FilterArgs& args) {
  bool pretty = false;
  if (args.param) {
    const std::string param = args.param->ToString();
    size_t start = 0;
    for (;;) {
      size_t comma = param.find(',', start);
      if (param.compare(start, comma == std::string::npos ? std::string::npos : comma - start,
                        "pretty") == 0) {
        pretty = true;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  auto json = WriteJSON(args.input, pretty);
  if (!json) return json.error();
  return Value::Safe(std::move(json).value());
}

tmpl::Result<Value> RelativePathFilter(const tmpl::FilterArgs& args) {
  const std::string path = args.input.ToString();
  const tree::TreeNode* node = render::PageNodeOf(args);
  // Outside a page render the input path is returned unchanged.
  if (!node) return Value(path);
  return Value(node->ResolveNavPath(path));
}

tmpl::Result<Value> DumpFilter(const tmpl::FilterArgs& args) {
  return Value(config::Dump(args.input));
}

tmpl::Status RegisterBuiltins(tmpl::FilterRegistry& registry) {
  // What one run's image_process and image_size calls share.
  auto images = std::make_shared<ImageClaims>();
  // Each call makes a fresh claims map and sizes map, kept alive by the lambdas' captures, so two
  // registrations never share image state.
  auto sizes = std::make_shared<ImageSizes>();
  const std::pair<const char*, tmpl::Filter> added[] = {
      {"image_process",
       [images](const tmpl::FilterArgs& args) { return ImageProcessFilter(args, *images); }},
      {"image_size",
       [sizes](const tmpl::FilterArgs& args) { return ImageSizeFilter(args, *sizes); }},
      {"json", JSONFilter},
      {"relative_path", RelativePathFilter},
      {"dump", DumpFilter},
  };
  // markdown is replaced if present, then the rest go through Add, which stops at the first name
  // already taken and returns its status; filters added before that are not removed here.
  if (tmpl::Status s = registry.Has("markdown") ? registry.Replace("markdown", MarkdownFilter)
                                                : registry.Add("markdown", MarkdownFilter);
      !s) {
    return s;
  }
  for (const auto& [name, fn] : added) {
    if (tmpl::Status s = registry.Add(name, fn); !s) return s;
  }
  return {};
}

}  // namespace quorvel::filter
