// Filters over lists (and over text as a list of characters): sorting, picking, joining,
// slicing and measuring.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <random>

#include "tmpl/escape.h"
#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

// value[index] with Python's negative indices; nullopt when out of range. Text is indexed
// by character.
enum class IndexFail { kNone, kRange, kType };
// Text is decoded to code points, so indices count characters, not bytes. For "héllo" with index
// -1, size is 5 and the index becomes 4, giving "o".
IndexFail At(const Value& v, std::int64_t index, Value* out) {
  if (v.IsNull()) return IndexFail::kRange;  // a missing value is empty text
  if (!v.IsList() && !v.IsString()) return IndexFail::kType;
  std::u32string chars;
  std::int64_t size;
  if (v.IsList()) {
    size = static_cast<std::int64_t>(v.AsList().size());
  } else {
    chars = text::Decode(v.AsString());
    size = static_cast<std::int64_t>(chars.size());
  }
  // Only one size is added, so an index of -size-1 or below stays negative and counts as out of
  // range.
  if (index < 0) index += size;
  if (index < 0 || index >= size) return IndexFail::kRange;
  *out = v.IsList() ? v.AsList()[static_cast<size_t>(index)]
                    : Value(text::Encode(std::u32string(1, chars[static_cast<size_t>(index)])));
  return IndexFail::kNone;
}

// Builds first and last. Out of range, which includes empty lists, empty text and null, gives
// empty text. Only a value that cannot be indexed raises, and the error names the filter.
Filter Pick(std::string name, std::int64_t index) {
  return [name, index](const FilterArgs& a) -> Result<Value> {
    Value out;
    switch (At(a.input, index, &out)) {
      case IndexFail::kNone:
        return out;
      case IndexFail::kRange:
        return Value("");
      case IndexFail::kType:
        break;
    }
    return FilterError(name, fmt::format("{} cannot be indexed", py::Repr(a.input)));
  };
}

// Python's ordering of two sort keys: numbers with numbers, text with text, lists
// element by element. Anything else cannot be ordered and sets *incomparable.
bool Less(const Value& a, const Value& b, bool* incomparable) {
  // Bools compare as 0 and 1. Two ints are compared as int64, so values above 2^53 keep their
  // exact order, while mixed pairs go through double.
  bool a_num = a.IsNumber() || a.IsBool(), b_num = b.IsNumber() || b.IsBool();
  if (a_num && b_num) {
    auto num = [](const Value& v) { return v.IsBool() ? (v.AsBool() ? 1.0 : 0.0) : v.ToDouble(); };
    if (a.IsInt() && b.IsInt()) return a.AsInt() < b.AsInt();
    return num(a) < num(b);
  }
  // Text compares byte by byte, which for UTF-8 gives the same order as comparing code points.
  if (a.IsString() && b.IsString()) return a.AsString() < b.AsString();
  if (a.IsList() && b.IsList()) {
    const List& x = a.AsList();
    const List& y = b.AsList();
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    if (i < x.size() && i < y.size()) return Less(x[i], y[i], incomparable);
    return x.size() < y.size();
  }
  *incomparable = true;
  return false;
}

// The sort key of one element for dictsort's argument, as Django resolves it. An
// argument that reads as a number indexes the element directly; otherwise it is a
// dotted path of keys and fields.
enum class KeyFail { kNone, kQuiet, kRaise };
KeyFail SortKey(const Value& element, const Value& arg, bool numeric, Value* key) {
  if (numeric) {
    // An argument that reads as a number but is text, such as "0", is used as a map key as it is.
    // A missing key raises, but an element that is not a map fails quietly.
    if (arg.IsString()) {
      if (!element.IsMap()) return KeyFail::kQuiet;
      const Value* found = element.Find(arg.AsString());
      if (found == nullptr) return KeyFail::kRaise;
      *key = *found;
      return KeyFail::kNone;
    }
    std::int64_t index = 0;
    // A double argument such as 1.5 is numeric, but it indexes nothing, so it fails quietly.
    if (!arg.IsInt() && !arg.IsBool()) return KeyFail::kQuiet;
    py::ToInt(arg, &index);
    // An integer argument on a map element raises rather than being used as a key.
    if (element.IsMap()) return KeyFail::kRaise;
    switch (At(element, index, key)) {
      case IndexFail::kNone:
        return KeyFail::kNone;
      case IndexFail::kRange:
        return KeyFail::kRaise;
      case IndexFail::kType:
        return KeyFail::kQuiet;
    }
  }
  // A non-numeric argument is text here, because DictSort returns early for anything else. For
  // "a.b" on {"a": {"b": 3}} the key is 3. A missing part at any depth fails quietly, unlike the
  // numeric branch.
  const std::string& path = arg.AsString();
  Value current = element;
  for (size_t start = 0;;) {
    size_t dot = path.find('.', start);
    std::string_view part = std::string_view(path).substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    if (current.IsMap()) {
      const Value* found = current.Find(part);
      if (found == nullptr) return KeyFail::kQuiet;
      current = *found;
    } else if (current.IsRecord()) {
      const Record& r = current.AsRecord();
      auto names = r.FieldNames();
      if (std::find(names.begin(), names.end(), part) == names.end()) return KeyFail::kQuiet;
      current = r.Field(part);
    } else {
      return KeyFail::kQuiet;
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  *key = current;
  return KeyFail::kNone;
}

// Builds dictsort and dictsortreversed. The argument is checked, then each item's key is found and
// the items are stable-sorted by their keys. Any quiet failure while finding keys makes the whole
// result empty text, and a kRaise becomes an error.
Filter DictSort(std::string name, bool reversed) {
  return [name, reversed](const FilterArgs& a) -> Result<Value> {
    const Value& arg = *a.param;
    double unused;
    py::Fail numeric_fail = py::ToFloat(arg, &unused);
    // An argument that is neither a number nor text, for example a list or null, gives empty text.
    if (numeric_fail == py::Fail::kType && !arg.IsString()) return Value("");
    bool numeric = numeric_fail == py::Fail::kNone;
    if (!numeric) {
      const std::string& s = arg.AsString();
      if (s.empty()) return FilterError(name, "the argument is empty");
      // When the first part of the path, or any later part, starts with '_', the result is empty
      // text and nothing is looked up.
      if (s[0] == '_' || s.find("._") != std::string::npos) return Value("");
    }
    // Items gives list elements, map keys, or the characters of text. Null gives an empty list,
    // and other kinds give empty text here.
    std::optional<List> items = py::Items(a.input);
    if (!items) return Value("");
    std::vector<std::pair<Value, Value>> keyed;
    for (Value& item : *items) {
      Value key;
      switch (SortKey(item, arg, numeric, &key)) {
        case KeyFail::kNone:
          break;
        case KeyFail::kQuiet:
          return Value("");
        case KeyFail::kRaise:
          return FilterError(name, fmt::format("no {} in {}", py::Repr(arg), py::Repr(item)));
      }
      keyed.emplace_back(std::move(key), std::move(item));
    }
    bool incomparable = false;
    // For a reversed sort the operands are swapped, not the result reversed afterwards. This way
    // items with equal keys keep their input order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
      return reversed ? Less(y.first, x.first, &incomparable)
                      : Less(x.first, y.first, &incomparable);
    });
    // One incomparable pair anywhere empties the whole result, even though the sort itself has
    // finished.
    if (incomparable) return Value("");
    List sorted;
    for (auto& [key, item] : keyed) sorted.push_back(std::move(item));
    return Value(std::move(sorted));
  };
}

// Python's slice bounds for a sequence of `size` elements.
std::vector<size_t> SliceIndices(std::int64_t size, std::optional<std::int64_t> start,
                                 std::optional<std::int64_t> stop, std::int64_t step) {
  // Out-of-range bounds are clamped as Python clamps them. A negative bound counts from the end,
  // and a bound past either end becomes 0 or size for a positive step, or -1 or size-1 for a
  // negative one.
  auto adjust = [&](std::optional<std::int64_t> v, std::int64_t dflt) -> std::int64_t {
    if (!v) return dflt;
    std::int64_t x = *v;
    if (x < 0) {
      x += size;
      if (x < 0) x = step < 0 ? -1 : 0;
    } else if (x >= size) {
      x = step < 0 ? size - 1 : size;
    }
    return x;
  };
  // For size 5 and "::-2", start becomes 4 and stop becomes -1, giving indices 4, 2, 0. For "-2:",
  // start becomes 3 and stop becomes 5, giving 3, 4.
  std::int64_t b = adjust(start, step < 0 ? size - 1 : 0);
  std::int64_t e = adjust(stop, step < 0 ? -1 : size);
  std::vector<size_t> out;
  // The step's sign picks the loop's direction. Slice rejects a step of 0 beforehand, since this
  // loop would never end with it.
  for (std::int64_t i = b; step > 0 ? i < e : i > e; i += step)
    out.push_back(static_cast<size_t>(i));
  return out;
}

// The argument is rendered as text and split at ':' into at most three optional integers. A single
// number is only a stop, so "2" keeps the first two elements. Text that cannot be read, or more
// than three parts, returns the input unchanged.
Result<Value> Slice(const FilterArgs& a) {
  const Value& v = a.input;
  std::string fmt_spec = py::Str(*a.param);
  std::vector<std::optional<std::int64_t>> bits;
  for (size_t start = 0;;) {
    size_t colon = fmt_spec.find(':', start);
    std::string part =
        fmt_spec.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty part is a missing bound, so "1:" means start 1 with no stop.
    if (part.empty()) {
      bits.emplace_back();
    } else {
      std::int64_t n;
      if (!py::ParseInt(part, &n)) return v;  // not a number: the value as it is
      bits.emplace_back(n);
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (bits.size() > 3) return v;
  std::optional<std::int64_t> start, stop;
  std::int64_t step = 1;
  if (bits.size() == 1) {
    stop = bits[0];
  } else {
    start = bits[0];
    stop = bits[1];
    // An empty third part, as in "1:3:", keeps a step of 1.
    if (bits.size() == 3 && bits[2]) step = *bits[2];
  }
  if (step == 0) return v;
  if (v.IsList()) {
    const List& list = v.AsList();
    List out;
    for (size_t i : SliceIndices(static_cast<std::int64_t>(list.size()), start, stop, step))
      out.push_back(list[i]);
    return Value(std::move(out));
  }
  // Text is sliced by character, so multi-byte characters are never split.
  if (v.IsString() || v.IsNull()) {
    std::u32string chars = text::Decode(py::Str(v));
    std::u32string out;
    for (size_t i : SliceIndices(static_cast<std::int64_t>(chars.size()), start, stop, step))
      out += chars[i];
    return Value(text::Encode(out));
  }
  return v;  // cannot be sliced: the value as it is
}

// Python's len(): characters of text, elements of lists and maps; nullopt otherwise.
std::optional<std::int64_t> Length(const Value& v) {
  // Records and all other kinds have no length. For these, length answers 0 and length_is answers
  // empty text.
  switch (v.kind()) {
    case Value::Kind::kNull:
      return 0;
    case Value::Kind::kString:
      return static_cast<std::int64_t>(text::Length(v.AsString()));
    case Value::Kind::kList:
      return static_cast<std::int64_t>(v.AsList().size());
    case Value::Kind::kMap:
      return static_cast<std::int64_t>(v.AsMap().size());
    default:
      return std::nullopt;
  }
}

// Joined text beyond this is an error: joining a text joins its characters, so a chain of
// joins multiplies the length at each step.
constexpr size_t kMaxJoinedLength = 10'000'000;

// The separator is escaped unless it is safe text. Each item is added in turn, and with autoescape
// each one becomes text and is escaped unless it is safe. Without autoescape, a non-text item
// returns the input as it is. The joined text is marked safe in both modes.
Result<Value> Join(const FilterArgs& a) {
  std::string separator =
      a.param->safe() && a.param->IsString() ? a.param->AsString() : EscapeHtml(py::Str(*a.param));
  // Joining text joins its characters, so n bytes give at most about n*(separator+1) bytes. With
  // ", " as separator, input text over 3,333,333 bytes is refused before any work is done.
  if (a.input.IsString() && a.input.AsString().size() > kMaxJoinedLength / (separator.size() + 1)) {
    return FilterError("join", "result too long");
  }
  std::optional<List> items = py::Items(a.input);
  if (!items) return a.input;
  std::string out;
  for (size_t i = 0; i < items->size(); ++i) {
    const Value& item = (*items)[i];
    // The check runs before each item is added, so the output can pass the limit by at most one
    // separator and item.
    if (out.size() > kMaxJoinedLength) return FilterError("join", "result too long");
    if (i) out += separator;
    if (a.autoescape) {
      out += item.safe() && item.IsString() ? item.AsString() : EscapeHtml(py::Str(item));
    } else if (item.IsString()) {
      out += item.AsString();
    } else {
      return a.input;  // Python joins only text
    }
  }
  return Value::Safe(std::move(out));
}

// The engine is shared by every call and seeded once from random_device on first use.
std::mt19937_64& RandomEngine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

}  // namespace

void RegisterListFilters(FilterRegistry& r) {
  AddBuiltin(r, "dictsort", Arg::kRequired, Safety::kPlain, DictSort("dictsort", false));
  AddBuiltin(r, "dictsortreversed", Arg::kRequired, Safety::kPlain,
             DictSort("dictsortreversed", true));
  AddBuiltin(r, "first", Arg::kNone, Safety::kPlain, Pick("first", 0));
  AddBuiltin(r, "last", Arg::kNone, Safety::kKeepsSafe, Pick("last", -1));
  AddBuiltin(r, "join", Arg::kRequired, Safety::kKeepsSafe, Join);
  // A value without a length counts as 0.
  AddBuiltin(r, "length", Arg::kNone, Safety::kPlain, [](const FilterArgs& a) -> Result<Value> {
    return Value(Length(a.input).value_or(0));
  });
  AddBuiltin(r, "length_is", Arg::kRequired, Safety::kPlain,
             [](const FilterArgs& a) -> Result<Value> {
               std::optional<std::int64_t> length = Length(a.input);
               std::int64_t wanted;
               // An input with no length, or an argument that is not an integer, gives empty text
               // rather than false.
               if (!length || py::ToInt(*a.param, &wanted) != py::Fail::kNone) return Value("");
               return Value(*length == wanted);
             });
  AddBuiltin(r, "random", Arg::kNone, Safety::kKeepsSafe, [](const FilterArgs& a) -> Result<Value> {
    std::optional<std::int64_t> size = Length(a.input);
    // Maps are refused even though Length measures them. Null has length 0 and so takes the
    // empty-sequence error.
    if (a.input.IsMap() || !size)
      return FilterError("random", fmt::format("cannot choose from {}", py::Repr(a.input)));
    if (*size == 0) return FilterError("random", "cannot choose from an empty sequence");
    std::uniform_int_distribution<std::int64_t> pick(0, *size - 1);
    Value out;
    // The index lies in [0, size-1] and the input is a list or text, so At cannot fail here.
    At(a.input, pick(RandomEngine()), &out);
    return out;
  });
  AddBuiltin(r, "slice", Arg::kRequired, Safety::kKeepsSafe, Slice);
}

}  // namespace tmpl::filters
