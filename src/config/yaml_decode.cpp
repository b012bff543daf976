#include "config/yaml_decode.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <cmath>

#include "config/yaml_scalar.h"

namespace quorvel::config {
namespace {

using helper::Value;

// Thrown inside the decoder only; turned into the returned error text.
struct DecodeError {
  std::string message;
};

[[noreturn]] void Fail(const YAML::Node& node, std::string_view key, std::string_view what) {
  throw DecodeError{fmt::format("{}: cannot decode {} into {} ({})", Where(node),
                                node.IsMap() ? "a mapping" : node.IsSequence() ? "a sequence"
                                                                             : "'" + node.Scalar() + "'",
                                what, key)};
}

// The value of `key` in a mapping (an invalid node when missing). Compares the keys' text
// directly: the library's own lookup converts every key it passes, which made decoding
// cost more than parsing.
YAML::Node Get(const YAML::Node& map, const char* key) {
  for (const auto& entry : map) {
    if (entry.first.IsScalar() && entry.first.Scalar() == key) return entry.second;
  }
  return YAML::Node(YAML::NodeType::Undefined);
}

bool Absent(const YAML::Node& node) { return !node || node.IsNull(); }

void Text(const YAML::Node& map, const char* key, std::string& out) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "a text");
  out = n.Scalar();
}

void Text(const YAML::Node& map, const char* key, OptText& out) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "a text");
  out = n.Scalar();
}

bool BoolOf(const YAML::Node& n, const char* key) {
  if (!n.IsScalar()) Fail(n, key, "a boolean");
  Value v = ResolveScalar(n);
  if (!v.IsBool()) Fail(n, key, "a boolean");
  return v.AsBool();
}

void Bool(const YAML::Node& map, const char* key, bool& out) {
  YAML::Node n = Get(map, key);
  if (!Absent(n)) out = BoolOf(n, key);
}

void Bool(const YAML::Node& map, const char* key, OptBool& out) {
  YAML::Node n = Get(map, key);
  if (!Absent(n)) out = BoolOf(n, key);
}

void Int(const YAML::Node& map, const char* key, std::int64_t& out) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsScalar()) Fail(n, key, "an integer");
  Value v = ResolveScalar(n);
  if (v.IsInt()) {
    out = v.AsInt();
  } else if (v.IsDouble() && std::trunc(v.AsDouble()) == v.AsDouble() && std::abs(v.AsDouble()) < 9.2e18) {
    out = static_cast<std::int64_t>(v.AsDouble());
  } else {
    Fail(n, key, "an integer");
  }
}

void Data(const YAML::Node& map, const char* key, MapPtr& out) {
  YAML::Node n = Get(map, key);
  if (!n) return;
  if (auto err = DecodeMapString(n, out)) throw DecodeError{*err + " (" + key + ")"};
}

// A record under `key`: absent or null leaves it alone; anything but a mapping fails.
template <class R, class Fn>
void Sub(const YAML::Node& map, const char* key, R& out, Fn decode) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsMap()) Fail(n, key, "a record");
  decode(n, out);
}

template <class R, class Fn>
void Sub(const YAML::Node& map, const char* key, std::optional<R>& out, Fn decode) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsMap()) Fail(n, key, "a record");
  out.emplace();
  decode(n, *out);
}

void DecodeNavTemplate(const YAML::Node& n, NavTemplateConfig& t) {
  Text(n, "EntriesAttribute", t.EntriesAttribute);
  Text(n, "GoTo", t.GoTo);
  Text(n, "Navname", t.Navname);
  Text(n, "Body", t.Body);
  Text(n, "DataKey", t.DataKey);
  Bool(n, "Hidden", t.Hidden);
  Text(n, "Template", t.Template);
}

void DecodeCollectionDirectory(const YAML::Node& n, CollectionDirectoryConfig& d) {
  Text(n, "Path", d.Path);
  Text(n, "MatchFilename", d.MatchFilename);
  Bool(n, "ReverseOrder", d.ReverseOrder);
}

void Collections(const YAML::Node& map, const char* key, std::vector<CollectionConfig>& out) {
  YAML::Node n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsSequence()) Fail(n, key, "a list of collections");
  out.clear();
  for (const auto& entry : n) {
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

void DecodeThis(const YAML::Node& n, ThisPathConfig& t) {
  Text(n, "Navname", t.Navname);
  Text(n, "GoTo", t.GoTo);
  Collections(n, "Collections", t.Collections);
  Data(n, "Data", t.Data);
}

void DecodePath(const YAML::Node& n, PathConfig& c) {
  Sub(n, "This", c.This, DecodeThis);
  Text(n, "Template", c.Template);
  Sub(n, "Index", c.Index, [](const YAML::Node& m, IndexConfig& i) {
    Text(m, "InputFile", i.InputFile);
    Text(m, "InputString", i.InputString);
    Text(m, "OutputFile", i.OutputFile);
  });
  Sub(n, "Meta", c.Meta, [](const YAML::Node& m, MetaData& d) {
    Text(m, "Title", d.Title);
    Text(m, "Description", d.Description);
    Text(m, "Keywords", d.Keywords);
  });
  Sub(n, "Path", c.Path, [](const YAML::Node& m, DirnameConfig& d) {
    Text(m, "Strip", d.Strip);
    Text(m, "IgnoreForNav", d.IgnoreForNav);
  });
  Sub(n, "Filename", c.Filename, [](const YAML::Node& m, FilenameConfig& f) {
    Text(m, "Strip", f.Strip);
    Text(m, "Ignore", f.Ignore);
    Text(m, "OutputExtension", f.OutputExtension);
  });
  Sub(n, "Markdown", c.Markdown, [](const YAML::Node& m, MarkdownConfig& d) {
    Bool(m, "ChromaRenderer", d.ChromaRenderer);
    Text(m, "ChromaStyle", d.ChromaStyle);
  });
  Sub(n, "Imaging", c.Imaging, [](const YAML::Node& m, ImagingConfig& i) {
    Int(m, "Width", i.Width);
    Int(m, "Height", i.Height);
    Text(m, "Process", i.Process);
    Text(m, "Anchor", i.Anchor);
    Int(m, "Quality", i.Quality);
  });
  Data(n, "Data", c.Data);
  Collections(n, "Collections", c.Collections);
}

void DecodeGlobal(const YAML::Node& n, GlobalConfig& g) {
  Sub(n, "Webserver", g.Webserver, [](const YAML::Node& m, WebserverConfig& w) { Text(m, "Type", w.Type); });
  Sub(n, "Assets", g.Assets, [](const YAML::Node& m, AssetsConfig& a) {
    Bool(m, "Compress", a.Compress);
    Text(m, "FromPath", a.FromPath);
    Text(m, "ToPath", a.ToPath);
    Text(m, "Action", a.Action);
    Sub(m, "FixTemplate", a.FixTemplate, [](const YAML::Node& f, FixTemplateConfig& t) {
      Text(f, "Find", t.Find);
      Text(f, "Replace", t.Replace);
    });
  });
  Sub(n, "OtherFiles", g.OtherFiles, [](const YAML::Node& m, OtherFilesConfig& o) { Text(m, "Action", o.Action); });
  Sub(n, "Compress", g.Compress, [](const YAML::Node& m, CompressConfig& c) {
    Bool(m, "Brotli", c.Brotli);
    Bool(m, "GZIP", c.GZIP);
    YAML::Node ext = Get(m, "Extensions");
    if (Absent(ext)) return;
    if (!ext.IsMap()) Fail(ext, "Extensions", "a map");
    for (const auto& e : ext) {
      if (!e.first.IsScalar() || !(e.second.IsScalar() || e.second.IsNull())) {
        Fail(e.second, "Extensions", "a text");
      }
      c.Extensions[e.first.Scalar()] = e.second.IsNull() ? "" : e.second.Scalar();
    }
  });
  Sub(n, "directories", g.Directories, [](const YAML::Node& m, DirectoriesConfig& d) {
    Text(m, "input", d.Input);
    Text(m, "output", d.Output);
  });
}

// Parses `text` and decodes its top-level mapping with `decode`.
template <class R, class Fn>
std::optional<std::string> DecodeDocument(std::string_view text, R& out, Fn decode) {
  try {
    YAML::Node root = YAML::Load(std::string(text));
    if (!root || root.IsNull()) return std::nullopt;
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
