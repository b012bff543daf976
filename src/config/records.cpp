#include "config/records.h"

#include <array>

namespace quorvel::config {
namespace {

using helper::Value;

template <class T>
struct FieldDef {
  std::string_view name;
  Value (*get)(const T&);
};

// A record value holding a copy of `T`, with its fields described by `kFields`.
template <class T, size_t N>
class RecordOf final : public tmpl::Record {
 public:
  RecordOf(const T& value, std::string_view type, const std::array<FieldDef<T>, N>& fields)
      : value_(value), type_(type), fields_(fields) {
    for (size_t i = 0; i < N; ++i) names_[i] = fields[i].name;
  }
  std::string_view TypeName() const override { return type_; }
  std::span<const std::string_view> FieldNames() const override { return names_; }
  Value Field(std::string_view name) const override {
    for (const auto& f : fields_) {
      if (f.name == name) return f.get(value_);
    }
    return Value();
  }

 private:
  T value_;
  std::string_view type_;
  const std::array<FieldDef<T>, N>& fields_;
  std::array<std::string_view, N> names_;
};

template <class T, size_t N>
Value Make(const T& value, std::string_view type, const std::array<FieldDef<T>, N>& fields) {
  return Value(std::make_shared<const RecordOf<T, N>>(value, type, fields));
}

Value Opt(const OptText& t) {
  return t ? Value(*t) : Value();
}
Value Opt(const OptBool& b) {
  return b ? Value(*b) : Value();
}
Value Data(const MapPtr& m) {
  return m ? Value(m) : Value();
}

template <class R>
Value ListOf(const std::vector<R>& items) {
  helper::List list;
  list.reserve(items.size());
  for (const auto& i : items) list.push_back(ToValue(i));
  return Value(std::move(list));
}

Value ToValueNav(const NavTemplateConfig& c) {
  static const std::array<FieldDef<NavTemplateConfig>, 7> kFields{{
      {"EntriesAttribute", [](const NavTemplateConfig& t) { return Value(t.EntriesAttribute); }},
      {"GoTo", [](const NavTemplateConfig& t) { return Value(t.GoTo); }},
      {"Navname", [](const NavTemplateConfig& t) { return Value(t.Navname); }},
      {"Body", [](const NavTemplateConfig& t) { return Value(t.Body); }},
      {"DataKey", [](const NavTemplateConfig& t) { return Value(t.DataKey); }},
      {"Hidden", [](const NavTemplateConfig& t) { return Value(t.Hidden); }},
      {"Template", [](const NavTemplateConfig& t) { return Value(t.Template); }},
  }};
  return Make(c, "NavTemplate", kFields);
}

Value ToValueDir(const CollectionDirectoryConfig& c) {
  static const std::array<FieldDef<CollectionDirectoryConfig>, 3> kFields{{
      {"Path", [](const CollectionDirectoryConfig& d) { return Value(d.Path); }},
      {"MatchFilename", [](const CollectionDirectoryConfig& d) { return Value(d.MatchFilename); }},
      {"ReverseOrder", [](const CollectionDirectoryConfig& d) { return Value(d.ReverseOrder); }},
  }};
  return Make(c, "CollectionDirectoryConfig", kFields);
}

}  // namespace

Value ToValue(const CollectionConfig& c) {
  static const std::array<FieldDef<CollectionConfig>, 4> kFields{{
      {"Name", [](const CollectionConfig& x) { return Opt(x.Name); }},
      {"URL", [](const CollectionConfig& x) { return Opt(x.URL); }},
      {"Directory",
       [](const CollectionConfig& x) { return x.Directory ? ToValueDir(*x.Directory) : Value(); }},
      {"NavTemplate",
       [](const CollectionConfig& x) {
         return x.NavTemplate ? ToValueNav(*x.NavTemplate) : Value();
       }},
  }};
  return Make(c, "CollectionConfig", kFields);
}

Value ToValue(const ThisPathConfig& c) {
  static const std::array<FieldDef<ThisPathConfig>, 4> kFields{{
      {"Navname", [](const ThisPathConfig& x) { return Opt(x.Navname); }},
      {"GoTo", [](const ThisPathConfig& x) { return Opt(x.GoTo); }},
      {"Collections", [](const ThisPathConfig& x) { return ListOf(x.Collections); }},
      {"Data", [](const ThisPathConfig& x) { return Data(x.Data); }},
  }};
  return Make(c, "ThisPathConfig", kFields);
}

Value ToValue(const IndexConfig& c) {
  static const std::array<FieldDef<IndexConfig>, 3> kFields{{
      {"InputFile", [](const IndexConfig& x) { return Opt(x.InputFile); }},
      {"InputString", [](const IndexConfig& x) { return Opt(x.InputString); }},
      {"OutputFile", [](const IndexConfig& x) { return Opt(x.OutputFile); }},
  }};
  return Make(c, "IndexConfig", kFields);
}

Value ToValue(const MetaData& c) {
  static const std::array<FieldDef<MetaData>, 3> kFields{{
      {"Title", [](const MetaData& x) { return Opt(x.Title); }},
      {"Description", [](const MetaData& x) { return Opt(x.Description); }},
      {"Keywords", [](const MetaData& x) { return Opt(x.Keywords); }},
  }};
  return Make(c, "MetaData", kFields);
}

Value ToValue(const DirnameConfig& c) {
  static const std::array<FieldDef<DirnameConfig>, 2> kFields{{
      {"Strip", [](const DirnameConfig& x) { return Opt(x.Strip); }},
      {"IgnoreForNav", [](const DirnameConfig& x) { return Opt(x.IgnoreForNav); }},
  }};
  return Make(c, "DirnameConfig", kFields);
}

Value ToValue(const FilenameConfig& c) {
  static const std::array<FieldDef<FilenameConfig>, 3> kFields{{
      {"Strip", [](const FilenameConfig& x) { return Opt(x.Strip); }},
      {"Ignore", [](const FilenameConfig& x) { return Opt(x.Ignore); }},
      {"OutputExtension", [](const FilenameConfig& x) { return Opt(x.OutputExtension); }},
  }};
  return Make(c, "FilenameConfig", kFields);
}

Value ToValue(const MarkdownConfig& c) {
  static const std::array<FieldDef<MarkdownConfig>, 2> kFields{{
      {"ChromaRenderer", [](const MarkdownConfig& x) { return Opt(x.ChromaRenderer); }},
      {"ChromaStyle", [](const MarkdownConfig& x) { return Opt(x.ChromaStyle); }},
  }};
  return Make(c, "MarkdownConfig", kFields);
}

Value ToValue(const ImagingConfig& c) {
  static const std::array<FieldDef<ImagingConfig>, 8> kFields{{
      {"Width", [](const ImagingConfig& x) { return Value(x.Width); }},
      {"Height", [](const ImagingConfig& x) { return Value(x.Height); }},
      {"Process", [](const ImagingConfig& x) { return Value(x.Process); }},
      {"Anchor", [](const ImagingConfig& x) { return Value(x.Anchor); }},
      {"Quality", [](const ImagingConfig& x) { return Value(x.Quality); }},
      {"TargetDir", [](const ImagingConfig& x) { return Value(x.TargetDir); }},
      {"Filename", [](const ImagingConfig& x) { return Value(x.Filename); }},
      {"Format", [](const ImagingConfig& x) { return Value(x.Format); }},
  }};
  return Make(c, "ImagingConfig", kFields);
}

Value ToValue(const PathConfig& c) {
  static const std::array<FieldDef<PathConfig>, 10> kFields{{
      {"This", [](const PathConfig& x) { return ToValue(x.This); }},
      {"Template", [](const PathConfig& x) { return Opt(x.Template); }},
      {"Index", [](const PathConfig& x) { return ToValue(x.Index); }},
      {"Meta", [](const PathConfig& x) { return ToValue(x.Meta); }},
      {"Path", [](const PathConfig& x) { return ToValue(x.Path); }},
      {"Filename", [](const PathConfig& x) { return ToValue(x.Filename); }},
      {"Markdown", [](const PathConfig& x) { return ToValue(x.Markdown); }},
      {"Imaging", [](const PathConfig& x) { return ToValue(x.Imaging); }},
      {"Data", [](const PathConfig& x) { return Data(x.Data); }},
      {"Collections", [](const PathConfig& x) { return ListOf(x.Collections); }},
  }};
  return Make(c, "PathConfig", kFields);
}

}  // namespace quorvel::config
