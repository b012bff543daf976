#include "config/yaml_decode.h"

#include <fmt/format.h>
#include <yaml-cpp/exceptions.h>

#include <cmath>
#include <type_traits>

#include "config/yaml_scalar.h"
#include "config/yaml_tree.h"

namespace quorvel::config {
namespace {

// Thrown inside the decoder only; turned into the returned error, with the place it names.
struct DecodeError {
  std::string message;
  YAML::Mark mark = YAML::Mark::null_mark();
};

// The error `message` about the place `mark` of the document.
helper::Error ErrorAt(std::string message, const YAML::Mark& mark) {
  helper::Error error = helper::Fail(std::move(message));
  if (!mark.is_null()) {
    error.line = mark.line + 1;
    error.column = mark.column + 1;
  }
  return error;
}

// Text the record decoder may copy beyond the size of the document. Without aliases each
// scalar is copied once at most; an alias that repeats a collection entry copies its texts
// again, so a small document could otherwise fill the memory.
constexpr std::size_t kMaxAliasBytes = 64 << 20;

// What is left of the current document's allowance (each thread decodes its own documents).
thread_local std::size_t copy_allowance = 0;

// Where the current document's near-miss keys go (none: not collected), and the keys of the
// records above the one being decoded.
thread_local std::vector<NearMissKey>* near_miss_keys = nullptr;
thread_local std::string record_path;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Adds the keys of mapping `n` that match a YAML key of `R` only when letter case is ignored.
template <class R>
void FindNearMisses(YamlNode n) {
  for (auto [name, value] : n.Entries()) {
    if (!name.IsScalar()) continue;
    const std::string& key = name.Scalar();
    bool exact = false;
    std::string_view known;
    R::Fields([&](std::string_view field, auto, bool from_yaml) {
      if (!from_yaml) return;
      if (field == key) exact = true;
      if (EqualIgnoringCase(field, key)) known = field;
    });
    if (exact || known.empty()) continue;
    near_miss_keys->push_back({record_path + key, record_path + std::string(known), Where(name)});
  }
}

const std::string& Copied(YamlNode n) {
  const std::string& text = n.Scalar();
  if (text.size() >= copy_allowance) {
    throw DecodeError{fmt::format("{}: too many alias expansions", Where(n)), n.Mark()};
  }
  copy_allowance -= text.size() + 1;
  return text;
}

[[noreturn]] void Fail(YamlNode node, std::string_view key, std::string_view what) {
  throw DecodeError{fmt::format("{}: cannot decode {} into {} ({})", Where(node),
                                node.IsMap()        ? "a mapping"
                                : node.IsSequence() ? "a sequence"
                                                    : "'" + node.Scalar() + "'",
                                what, key),
                    node.Mark()};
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
  if (auto status = DecodeMapString(n, out); !status) {
    throw DecodeError{status.error().message + " (" + key + ")"};
  }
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

template <class R>
void DecodeRecord(YamlNode n, R& out);

void Extensions(YamlNode map, const char* key, ExtensionMap& out) {
  YamlNode ext = Get(map, key);
  if (Absent(ext)) return;
  if (!ext.IsMap()) Fail(ext, key, "a map");
  for (auto [name, value] : ext.Entries()) {
    if (!name.IsScalar()) Fail(name, key, "an extension");
    if (!value.IsScalar() && !value.IsNull()) Fail(value, key, "a text");
    out[name.Scalar()] = value.IsNull() ? "" : value.Scalar();
  }
}

void Collections(YamlNode map, const char* key, CollectionList& out) {
  YamlNode n = Get(map, key);
  if (Absent(n)) return;
  if (!n.IsSequence()) Fail(n, key, "a list of collections");
  out.clear();
  for (YamlNode entry : n.Items()) {
    CollectionConfig c;
    if (!entry.IsNull()) {
      if (!entry.IsMap()) Fail(entry, key, "a collection");
      DecodeRecord(entry, c);
    }
    out.push_back(std::move(c));
  }
}

// One field of a record, by the type of its member.
template <class T>
void Field(YamlNode map, const char* key, T& out) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, OptText>) {
    Text(map, key, out);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, OptBool>) {
    Bool(map, key, out);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    Int(map, key, out);
  } else if constexpr (std::is_same_v<T, MapPtr>) {
    Data(map, key, out);
  } else if constexpr (std::is_same_v<T, CollectionList>) {
    Collections(map, key, out);
  } else if constexpr (std::is_same_v<T, ExtensionMap>) {
    Extensions(map, key, out);
  } else {
    Sub(map, key, out, [](YamlNode n, auto& record) { DecodeRecord(n, record); });
  }
}

// Every field of a record that is read from YAML, in the order of its field list.
template <class R>
void DecodeRecord(YamlNode n, R& out) {
  if (near_miss_keys) FindNearMisses<R>(n);
  R::Fields([&](const char* key, auto member, bool from_yaml) {
    if (!from_yaml) return;
    const std::size_t outer = record_path.size();
    if (near_miss_keys) record_path.append(key).push_back('.');
    Field(n, key, out.*member);
    record_path.resize(outer);
  });
}

// Parses `text` and decodes its top-level mapping with `decode`.
template <class R, class Fn>
helper::Status DecodeDocument(std::string_view text, R& out, Fn decode,
                              std::vector<NearMissKey>* near_misses) {
  copy_allowance = text.size() + kMaxAliasBytes;
  near_miss_keys = near_misses;
  record_path.clear();
  try {
    const YamlDoc doc = YamlDoc::Parse(text);
    const YamlNode root = doc.Root();
    if (root.IsNull()) return {};
    if (!root.IsMap()) {
      return ErrorAt(fmt::format("{}: the document must be a mapping, not a {}", Where(root),
                                 root.IsSequence() ? "sequence" : "scalar"),
                     root.Mark());
    }
    decode(root, out);
    return {};
  } catch (const DecodeError& e) {
    return ErrorAt(e.message, e.mark);
  } catch (const YAML::Exception& e) {
    return ErrorAt(e.what(), e.mark);
  }
}

}  // namespace

std::string NearMissKey::Message(std::string_view file) const {
  return fmt::format(
      "key '{}' in '{}' ({}) is ignored: keys are case-sensitive, the known key is "
      "'{}'",
      Key, file, Where, Known);
}

helper::Status DecodePathConfig(std::string_view text, PathConfig& out,
                                std::vector<NearMissKey>* near_misses) {
  return DecodeDocument(text, out, DecodeRecord<PathConfig>, near_misses);
}

helper::Status DecodeGlobalConfig(std::string_view text, GlobalConfig& out,
                                  std::vector<NearMissKey>* near_misses) {
  return DecodeDocument(text, out, DecodeRecord<GlobalConfig>, near_misses);
}

}  // namespace quorvel::config
