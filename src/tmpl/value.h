// Value: the one dynamic value of the program and of the template engine.
//
// null, bool, int64, double, string (with a `safe` flag for autoescaping), list, map,
// record and function. Lists, maps, records and functions are shared and immutable once
// built, so handing the same document to many contexts copies nothing. Map keys iterate
// in sorted order, which makes every output deterministic. Thread-compatible: a Value
// may be read from several threads at once, never written while read.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tmpl/result.h"

namespace tmpl {

class Value;
class Record;
using List = std::vector<Value>;
using Map = std::map<std::string, Value, std::less<>>;
using ListPtr = std::shared_ptr<const List>;
using MapPtr = std::shared_ptr<const Map>;
using RecordPtr = std::shared_ptr<const Record>;
// A function held in a context ({{ fnRequest("x") }}): arguments in, value or error out.
using Function = std::function<Result<Value>(std::span<const Value> args)>;
using FunctionPtr = std::shared_ptr<const Function>;

// A record seen by templates, the json and dump filters and script filters: a type name,
// ordered field names and a lookup by name. Field() returns null for an unknown name and
// for an absent optional field.
class Record {
 public:
  virtual ~Record() = default;
  virtual std::string_view TypeName() const = 0;
  virtual std::span<const std::string_view> FieldNames() const = 0;
  virtual Value Field(std::string_view name) const = 0;
};

class Value {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kInt, kDouble, kString, kList, kMap, kRecord, kFunction };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T i) : data_(static_cast<std::int64_t>(i)) {}
  Value(double d) : data_(d) {}
  Value(std::string s, bool safe = false) : data_(std::move(s)), safe_(safe) {}
  Value(std::string_view s, bool safe = false) : data_(std::string(s)), safe_(safe) {}
  Value(const char* s, bool safe = false) : data_(std::string(s)), safe_(safe) {}
  Value(List l) : data_(std::make_shared<const List>(std::move(l))) {}
  Value(ListPtr l) : data_(std::move(l)) { if (!std::get<ListPtr>(data_)) data_ = std::monostate{}; }
  Value(Map m) : data_(std::make_shared<const Map>(std::move(m))) {}
  Value(MapPtr m) : data_(std::move(m)) { if (!std::get<MapPtr>(data_)) data_ = std::monostate{}; }
  Value(RecordPtr r) : data_(std::move(r)) { if (!std::get<RecordPtr>(data_)) data_ = std::monostate{}; }
  Value(Function f) : data_(std::make_shared<const Function>(std::move(f))) {}

  // A text marked safe: written without escaping.
  static Value Safe(std::string s) { return Value(std::move(s), true); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::kNull; }
  bool IsBool() const { return kind() == Kind::kBool; }
  bool IsInt() const { return kind() == Kind::kInt; }
  bool IsDouble() const { return kind() == Kind::kDouble; }
  bool IsNumber() const { return IsInt() || IsDouble(); }
  bool IsString() const { return kind() == Kind::kString; }
  bool IsList() const { return kind() == Kind::kList; }
  bool IsMap() const { return kind() == Kind::kMap; }
  bool IsRecord() const { return kind() == Kind::kRecord; }
  bool IsFunction() const { return kind() == Kind::kFunction; }

  // Accessors; calling one for another kind is a programming error (std::bad_variant_access).
  bool AsBool() const { return std::get<bool>(data_); }
  std::int64_t AsInt() const { return std::get<std::int64_t>(data_); }
  double AsDouble() const { return std::get<double>(data_); }
  const std::string& AsString() const { return std::get<std::string>(data_); }
  const List& AsList() const { return *std::get<ListPtr>(data_); }
  const Map& AsMap() const { return *std::get<MapPtr>(data_); }
  const Record& AsRecord() const { return *std::get<RecordPtr>(data_); }
  const Function& AsFunction() const { return *std::get<FunctionPtr>(data_); }
  const ListPtr& list_ptr() const { return std::get<ListPtr>(data_); }
  const MapPtr& map_ptr() const { return std::get<MapPtr>(data_); }
  const RecordPtr& record_ptr() const { return std::get<RecordPtr>(data_); }

  // Numbers of either kind as double.
  double ToDouble() const { return IsInt() ? static_cast<double>(AsInt()) : AsDouble(); }

  bool safe() const { return safe_; }
  Value MarkedSafe() const {
    Value v = *this;
    v.safe_ = true;
    return v;
  }

  // Map member, or nullptr when this is not a map or has no such key.
  const Value* Find(std::string_view key) const;

  // Empty in the sense of the configuration merge: null, false, 0, "", no entries.
  // Records and functions are never empty.
  bool IsEmpty() const;
  // Truth in templates: as IsEmpty, inverted.
  bool Truthy() const { return !IsEmpty(); }

  // Text form: "" for null, True/False, decimal integers, shortest round-trip doubles
  // (integral ones without fraction), lists and maps in Python's literal notation.
  std::string ToString() const;
  void AppendTo(std::string& out) const;

  // Structural equality (numbers compare across int and double; records and functions
  // by identity). The safe flag does not count.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, ListPtr, MapPtr, RecordPtr,
               FunctionPtr>
      data_;
  bool safe_ = false;
};

// Shortest round-trip text of a double; integral values without a fraction ("5", "2.5").
std::string FormatDouble(double d);

// Appends the shortest round-trip digits of `d` without an exponent ("0.00001",
// "15000000000000000"); nan and inf as "nan", "inf", "-inf".
void AppendPlainDouble(double d, std::string& out);

}  // namespace tmpl
