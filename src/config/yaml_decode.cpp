#include "config/yaml_decode.h"

#include <fmt/format.h>
#include <yaml-cpp/exceptions.h>

#include <cmath>

#include "config/yaml_scalar.h"
#include "config/yaml_tree.h"

namespace quorvel::config {
namespace {

using helper::Value;

// Thrown inside the decoder only; turned into the returned error text.
struct DecodeError {
  std::string message;
};

// Text the record decoder may copy beyond the size of the document. Without aliases each
// scalar is copied once at most; an alias that repeats a collection entry copies its texts
// again, so a small document could otherwise fill the memory.
constexpr std::size_t kMaxAliasBytes = 64 << 20;

// What is left of the current document's allowance (each thread decodes its own documents).
thread_local std::size_t copy_allowance = 0;

const std::string& Copied(YamlNode n) {
  const std::string& text = n.Scalar();
  if (text.size() >= copy_allowance) {
    throw DecodeError{fmt::format("{}: too many alias expansions", Where(n))};
  }
  copy_allowance -= text.size() + 1;
  return text;
}

[[noreturn]] void Fail(YamlNode node, std::string_view key, std::string_view what) {
  throw DecodeError{fmt::format("{}: cannot decode {} into {} ({})", Where(node),
                                node.IsMap()        ? "a mapping"
                                : node.IsSequence() ? "a sequence"
                                                    : "'" + node.Scalar() + "'",
                                what, key)};
}

// The value of `key` in a mapping (an invalid node when missing). Compares the keys' text
// directly: the library's own lookup converts every key it passes, which made decoding
// cost more than parsing.
YamlNode Get(YamlNode map, const char* key) {
  for (auto [name, value] : map.Entries()) {
    if (name.IsScalar() && name.Scalar() == key) return value;
  }
  return YamlNode();
}

bool Absent(YamlNode node) {
  return !node || node.IsNull();
}

void Text(YamlNode map, const char* key, std::string& out) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "a text");
  out = Copied(n);
}

void Text(YamlNode map, const char* key, OptText& out) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "a text");
  out = Copied(n);
}

bool BoolOf(YamlNode n, const char* key) {
  if (!n.IsScalar()) Fail(n, key, "a boolean");
  Value v = ResolveScalar(n);
  if (!v.IsBool()) Fail(n, key, "a boolean");
  return v.AsBool();
}

void Bool(YamlNode map, const char* key, bool& out) {
  YamlNode n = Get(map, key);
  if (!Absent(n)) out = BoolOf(n, key);
}

void Bool(YamlNode map, const char* key, OptBool& out) {
  YamlNode n = Get(map, key);
  if (!Absent(n)) out = BoolOf(n, key);
}

void Int(YamlNode map, const char* key, std::int64_t& out) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "an integer");
  Value v = ResolveScalar(n);
  if (v.IsInt()) {
    out = v.AsInt();
  } else if (v.IsDouble() && std::trunc(v.AsDouble()) == v.AsDouble() &&
             std::abs(v.AsDouble()) < 9.2e18) {
    out = static_cast<std::int64_t>(v.AsDouble());
  } else {
    Fail(n, key, "an integer");
  }
}

void Data(YamlNode map, const char* key, MapPtr& out) {
  YamlNode n = Get(map, key);
  if (!n) return;
  if (auto err = DecodeMapString(n, out)) throw DecodeError{*err + " (" + key + ")"};
}

// A record under `key`: absent or null leaves it alone; anything but a mapping fails.
template <class R, class Fn>
void Sub(YamlNode map, const char* key, R& out, Fn decode) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsMap()) Fail(n, key, "a record");
  decode(n, out);
}

template <class R, class Fn>
void Sub(YamlNode map, const char* key, std::optional<R>& out, Fn decode) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsMap()) Fail(n, key, "a record");
  out.emplace();
  decode(n, *out);
}

void DecodeNavTemplate(YamlNode n, NavTemplateConfig& t) {
  Text(n, "EntriesAttribute", t.EntriesAttribute);
  Text(n, "GoTo", t.GoTo);
  Text(n, "Navname", t.Navname);
  Text(n, "Body", t.Body);
  Text(n, "DataKey", t.DataKey);
  Bool(n, "Hidden", t.Hidden);
  Text(n, "Template", t.Template);
}

void DecodeCollectionDirectory(YamlNode n, CollectionDirectoryConfig& d) {
  Text(n, "Path", d.Path);
  Text(n, "MatchFilename", d.MatchFilename);
  Bool(n, "ReverseOrder", d.ReverseOrder);
}

void Collections(YamlNode map, const char* key, std::vector<CollectionConfig>& out) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsSequence()) Fail(n, key, "a list of collections");
  out.clear();
  for (YamlNode entry : n.Items()) {
    CollectionConfig c;
    if (!entry.IsNull()) {
      if (!entry.IsMap()) Fail(entry, key, "a collection");
      Text(entry, "Name", c.Name);
      Text(entry, "URL", c.URL);
      Sub(entry, "Directory", c.Directory, DecodeCollectionDirectory);
      Sub(entry, "NavTemplate", c.NavTemplate, DecodeNavTemplate);
    }
    out.push_back(std::move(c));
  }
}

void DecodeThis(YamlNode n, ThisPathConfig& t) {
  Text(n, "Navname", t.Navname);
  Text(n, "GoTo", t.GoTo);
  Collections(n, "Collections", t.Collections);
  Data(n, "Data", t.Data);
}

void DecodePath(YamlNode n, PathConfig& c) {
  Sub(n, "This", c.This, DecodeThis);
  Text(n, "Template", c.Template);
  Sub(n, "Index", c.Index, [](YamlNode m, IndexConfig& i) {
    Text(m, "InputFile", i.InputFile);
    Text(m, "InputString", i.InputString);
    Text(m, "OutputFile", i.OutputFile);
  });
  Sub(n, "Meta", c.Meta, [](YamlNode m, MetaData& d) {
    Text(m, "Title", d.Title);
    Text(m, "Description", d.Description);
    Text(m, "Keywords", d.Keywords);
  });
  Sub(n, "Path", c.Path, [](YamlNode m, DirnameConfig& d) {
    Text(m, "Strip", d.Strip);
    Text(m, "IgnoreForNav", d.IgnoreForNav);
  });
  Sub(n, "Filename", c.Filename, [](YamlNode m, FilenameConfig& f) {
    Text(m, "Strip", f.Strip);
    Text(m, "Ignore", f.Ignore);
    Text(m, "OutputExtension", f.OutputExtension);
  });
  Sub(n, "Markdown", c.Markdown, [](YamlNode m, MarkdownConfig& d) {
    Bool(m, "ChromaRenderer", d.ChromaRenderer);
    Text(m, "ChromaStyle", d.ChromaStyle);
  });
  Sub(n, "Imaging", c.Imaging, [](YamlNode m, ImagingConfig& i) {
    Int(m, "Width", i.Width);
    Int(m, "Height", i.Height);
    Text(m, "Process", i.Process);
    Text(m, "Anchor", i.Anchor);
    Int(m, "Quality", i.Quality);
  });
  Data(n, "Data", c.Data);
  Collections(n, "Collections", c.Collections);
}

void DecodeGlobal(YamlNode n, GlobalConfig& g) {
  Sub(n, "Webserver", g.Webserver, [](YamlNode m, WebserverConfig& w) { Text(m, "Type", w.Type); });
  Sub(n, "Assets", g.Assets, [](YamlNode m, AssetsConfig& a) {
    Bool(m, "Compress", a.Compress);
    Text(m, "FromPath", a.FromPath);
    Text(m, "ToPath", a.ToPath);
    Text(m, "Action", a.Action);
    Sub(m, "FixTemplate", a.FixTemplate, [](YamlNode f, FixTemplateConfig& t) {
      Text(f, "Find", t.Find);
      Text(f, "Replace", t.Replace);
    });
  });
  Sub(n, "OtherFiles", g.OtherFiles,
      [](YamlNode m, OtherFilesConfig& o) { Text(m, "Action", o.Action); });
  Sub(n, "Compress", g.Compress, [](YamlNode m, CompressConfig& c) {
    Bool(m, "Brotli", c.Brotli);
    Bool(m, "GZIP", c.GZIP);
    YamlNode ext = Get(m, "Extensions");
    if (Absent(ext)) return;
    if (!ext.IsMap()) Fail(ext, "Extensions", "a map");
    for (auto [key, value] : ext.Entries()) {
      if (!key.IsScalar()) Fail(key, "Extensions", "an extension");
      if (!value.IsScalar() && !value.IsNull()) Fail(value, "Extensions", "a text");
      c.Extensions[key.Scalar()] = value.IsNull() ? "" : value.Scalar();
    }
  });
  Sub(n, "directories", g.Directories, [](YamlNode m, DirectoriesConfig& d) {
    Text(m, "input", d.Input);
    Text(m, "output", d.Output);
  });
}

// Parses `text` and decodes its top-level mapping with `decode`.
template <class R, class Fn>
std::optional<std::string> DecodeDocument(std::string_view text, R& out, Fn decode) {
  copy_allowance = text.size() + kMaxAliasBytes;
  try {
    const YamlDoc doc = YamlDoc::Parse(text);
    const YamlNode root = doc.Root();
    if (root.IsNull()) return std::nullopt;
    if (!root.IsMap()) {
      return fmt::format("{}: the document must be a mapping, not a {}", Where(root),
                         root.IsSequence() ? "sequence" : "scalar");
    }
    decode(root, out);
    return std::nullopt;
  } catch (const DecodeError& e) {
    return e.message;
  } catch (const YAML::Exception& e) {
    return std::string(e.what());
  }
}

}  // namespace

std::optional<std::string> DecodePathConfig(std::string_view text, PathConfig& out) {
  return DecodeDocument(text, out, DecodePath);
}

std::optional<std::string> DecodeGlobalConfig(std::string_view text, GlobalConfig& out) {
  return DecodeDocument(text, out, DecodeGlobal);
}

}  // namespace quorvel::config
