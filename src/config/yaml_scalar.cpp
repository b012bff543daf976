#include "config/yaml_scalar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "tmpl/int_text.h"

namespace quorvel::config {

namespace {

bool IsOneOf(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (s == w) return true;
  }
  return false;
}

// Parses an integer in YAML 1.1 notation. Sets `too_big` for values beyond int64 that fit
// uint64 (they stay texts).
bool ParseInt(const std::string& text, std::int64_t& out, bool& too_big) {
  too_big = false;
  std::string s;
  for (char c : text) {
    if (c != '_') s += c;
  }
  if (s.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  int base = 10;
  if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'b' || s[i + 1] == 'B')) {
    base = 2;
    i += 2;
  } else if (s.size() > i + 1 && s[i] == '0') {
    base = 8;
    i += 1;
  }
  switch (tmpl::DigitsToInt(std::string_view(s).substr(i), base, negative, &out)) {
    case tmpl::IntText::kOk:
      return true;
    case tmpl::IntText::kRange:
      too_big = !negative;
      return false;
    default:
      return false;
  }
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? , "_" ignored, and .inf / .nan.
bool ParseFloat(const std::string& text, double& out) {
  if (IsOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) {
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (IsOneOf(text, {"-.inf", "-.Inf", "-.INF"})) {
    out = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (IsOneOf(text, {".nan", ".NaN", ".NAN"})) {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  std::string s;
  for (char c : text) {
    if (c != '_') s += c;
  }
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t frac = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i, ++frac;
    if (digits == 0 && frac == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != s.size()) return false;
  errno = 0;
  out = std::strtod(s.c_str(), nullptr);
  return true;
}

}  // namespace

Value ResolveScalar(YamlNode node) {
  if (node.IsNull()) return Value();
  const std::string& text = node.Scalar();
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return Value(text);
  if (IsOneOf(text, {"~", "null", "Null", "NULL", ""})) return Value();
  if (IsOneOf(text, {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"})) {
    return Value(true);
  }
  if (IsOneOf(text, {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"})) {
    return Value(false);
  }
  std::int64_t i;
  bool too_big;
  if (ParseInt(text, i, too_big)) return Value(i);
  if (too_big) return Value(text);
  double d;
  if (ParseFloat(text, d)) return Value(d);
  return Value(text);
}

std::string Where(YamlNode node) {
  YAML::Mark mark = node.Mark();
  if (mark.is_null()) return "unknown position";
  return fmt::format("line {}, column {}", mark.line + 1, mark.column + 1);
}

namespace {

// Decoded nodes that a `Data` section may add through aliases beyond its own nodes. Each alias
// decodes the node it names again, so a few hundred bytes of nested aliases would otherwise
// make billions of values (about 100 bytes each).
constexpr std::size_t kMaxAliasExpansions = 2'000'000;

// Thrown for a collection met again inside itself: an alias can make a document cyclic,
// and its value would never end.
struct Cycle {
  YamlNode node;
};

// Thrown when the aliases of a section expand beyond kMaxAliasExpansions.
struct TooManyExpansions {
  YamlNode node;
};

// Turns `Data` nodes into values, keeping track of the collections it is inside of and of
// the nodes it has decoded before.
class DataDecoder {
 public:
  Value Clean(YamlNode node) {
    Visit(node);
    if (node.IsScalar()) {
      Value v = ResolveScalar(node);
      return v.IsNull() ? Value("<nil>") : v;
    }
    if (!node.IsMap() && !node.IsSequence()) return Value("<nil>");
    if (std::find(open_.begin(), open_.end(), node.Id()) != open_.end()) throw Cycle{node};
    open_.push_back(node.Id());
    Value out = node.IsMap() ? Value(CleanMap(node)) : Value(CleanList(node));
    open_.pop_back();
    return out;
  }

 private:
  // Counts a node decoded a second time: only aliases lead there.
  void Charge(YamlNode node, std::size_t cost) {
    expansions_ += cost;
    if (expansions_ > kMaxAliasExpansions) throw TooManyExpansions{node};
  }

  void Visit(YamlNode node) {
    if (node.Id() >= seen_.size()) seen_.resize(node.Id() + 1);
    if (seen_[node.Id()]) {
      Charge(node, 1);
    } else {
      seen_[node.Id()] = true;
    }
  }

  // The default text form of a map key. A collection as a key is written out whole, aliases
  // included: its text counts against the budget, a node per byte.
  std::string KeyText(YamlNode key) {
    if (key.IsNull()) return "<nil>";
    if (!key.IsScalar()) {
      std::string text = key.ToFlowText();
      Charge(key, text.size());
      return text;
    }
    Value v = ResolveScalar(key);
    if (v.IsNull()) return "<nil>";
    if (v.IsBool()) return v.AsBool() ? "true" : "false";
    return v.ToString();
  }

  MapPtr CleanMap(YamlNode node) {
    MapString map;
    for (auto [key, value] : node.Entries()) map[KeyText(key)] = Clean(value);
    return std::make_shared<const MapString>(std::move(map));
  }

  List CleanList(YamlNode node) {
    List list;
    for (YamlNode item : node.Items()) list.push_back(Clean(item));
    return list;
  }

  std::vector<std::uint32_t> open_;
  std::vector<bool> seen_;  // by node id
  std::size_t expansions_ = 0;
};

}  // namespace

helper::Status DecodeMapString(YamlNode node, MapPtr& out) {
  if (!node || node.IsNull()) {
    out = nullptr;
    return {};
  }
  if (!node.IsMap()) {
    return helper::Fail(fmt::format("{}: cannot decode a {} into a map", Where(node),
                                    node.IsSequence() ? "sequence" : "scalar"));
  }
  try {
    DataDecoder decoder;
    // The top mapping itself may be reached again through an alias.
    out = decoder.Clean(node).map_ptr();
  } catch (const Cycle& cycle) {
    return helper::Fail(fmt::format(
        "{}: cannot decode a node that contains itself through an alias", Where(cycle.node)));
  } catch (const TooManyExpansions& e) {
    return helper::Fail(fmt::format("{}: too many alias expansions (more than {} nodes)",
                                    Where(e.node), kMaxAliasExpansions));
  }
  return {};
}

}  // namespace quorvel::config
