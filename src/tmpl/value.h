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
#include <new>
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
  enum class Kind : std::uint8_t {
    kNull,
    kBool,
    kInt,
    kDouble,
    kString,
    kList,
    kMap,
    kRecord,
    kFunction
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::kBool) { u_.i = b ? 1 : 0; }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i) : kind_(Kind::kInt) {
    u_.i = static_cast<std::int64_t>(i);
  }
  Value(double d) : kind_(Kind::kDouble) { u_.d = d; }
  Value(std::string s, bool safe = false) : kind_(Kind::kString), safe_(safe) {
    new (&u_.s) std::string(std::move(s));
  }
  Value(std::string_view s, bool safe = false) : Value(std::string(s), safe) {}
  Value(const char* s, bool safe = false) : Value(std::string(s), safe) {}
  Value(List l) : Value(std::make_shared<const List>(std::move(l))) {}
  Value(ListPtr l) {
    if (l) Emplace(Kind::kList, u_.l, std::move(l));
  }
  Value(Map m) : Value(std::make_shared<const Map>(std::move(m))) {}
  Value(MapPtr m) {
    if (m) Emplace(Kind::kMap, u_.m, std::move(m));
  }
  Value(RecordPtr r) {
    if (r) Emplace(Kind::kRecord, u_.r, std::move(r));
  }
  Value(Function f) {
    Emplace(Kind::kFunction, u_.f, std::make_shared<const Function>(std::move(f)));
  }

  Value(const Value& o) : kind_(o.kind_), safe_(o.safe_) { CopyFrom(o); }
  Value(Value&& o) noexcept : kind_(o.kind_), safe_(o.safe_) { MoveFrom(o); }
  Value& operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (Owns()) {
      if (this != &o) MoveAssignOwning(o);
      return *this;
    }
    // Nothing to release, so `o` cannot live inside this value.
    kind_ = o.kind_;
    safe_ = o.safe_;
    if (o.Owns()) {
      MoveFrom(o);
    } else {
      u_.i = o.u_.i;  // the whole of any trivial member
    }
    return *this;
  }
  ~Value() {
    if (Owns()) Release();
  }

  // A text marked safe: written without escaping.
  static Value Safe(std::string s) { return Value(std::move(s), true); }

  // Two nulls that templates tell apart from the null of data (JSON null, an absent
  // field), as Django does: the None keyword of a template, whose text form is "None", and
  // what a missing variable or member reads as, which default_if_none leaves alone.
  static Value NoneKeyword() { return SpecialNull(kNoneKeyword); }
  static Value Undefined() { return SpecialNull(kUndefined); }
  bool IsNoneKeyword() const { return kind_ == Kind::kNull && u_.i == kNoneKeyword; }
  bool IsUndefined() const { return kind_ == Kind::kNull && u_.i == kUndefined; }

  Kind kind() const { return kind_; }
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
  bool AsBool() const { return Checked(Kind::kBool).i != 0; }
  std::int64_t AsInt() const { return Checked(Kind::kInt).i; }
  double AsDouble() const { return Checked(Kind::kDouble).d; }
  const std::string& AsString() const { return Checked(Kind::kString).s; }
  const List& AsList() const { return *list_ptr(); }
  const Map& AsMap() const { return *map_ptr(); }
  const Record& AsRecord() const { return *record_ptr(); }
  const Function& AsFunction() const { return *Checked(Kind::kFunction).f; }
  const ListPtr& list_ptr() const { return Checked(Kind::kList).l; }
  const MapPtr& map_ptr() const { return Checked(Kind::kMap).m; }
  const RecordPtr& record_ptr() const { return Checked(Kind::kRecord).r; }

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
  bool IsEmpty() const {
    switch (kind()) {
      case Kind::kNull:
        return true;
      case Kind::kBool:
        return !AsBool();
      case Kind::kInt:
        return AsInt() == 0;
      case Kind::kDouble:
        return AsDouble() == 0;
      case Kind::kString:
        return AsString().empty();
      case Kind::kList:
        return AsList().empty();
      case Kind::kMap:
        return AsMap().empty();
      case Kind::kRecord:
      case Kind::kFunction:
        return false;
    }
    return true;
  }
  // Truth in templates: as IsEmpty, inverted.
  bool Truthy() const { return !IsEmpty(); }

  // Text form: "" for null ("None" for the None keyword), True/False, decimal integers, shortest
  // round-trip doubles (integral ones without fraction), lists and maps in Python's literal
  // notation.
  std::string ToString() const;
  void AppendTo(std::string& out) const;

  // Structural equality (numbers compare across int and double; records and functions
  // by identity). The safe flag does not count.
  friend bool operator==(const Value& a, const Value& b);

 private:
  // A tagged union rather than std::variant: values are made, moved and dropped all the
  // time while templates render, and the trivial kinds then cost a few instructions.
  union Storage {
    Storage() : i(0) {}
    ~Storage() {}
    std::int64_t i;  // also booleans, so that every trivial kind is one 8-byte word
    double d;
    std::string s;
    ListPtr l;
    MapPtr m;
    RecordPtr r;
    FunctionPtr f;
  };

  // The word of a null: plain, the None keyword or undefined.
  static constexpr std::int64_t kNoneKeyword = 1;
  static constexpr std::int64_t kUndefined = 2;
  static Value SpecialNull(std::int64_t which) {
    Value v;
    v.u_.i = which;
    return v;
  }

  // Whether the kind owns memory (texts and the shared kinds).
  bool Owns() const { return kind_ >= Kind::kString; }
  const Storage& Checked(Kind k) const {
    if (kind_ != k) [[unlikely]]
      throw std::bad_variant_access();
    return u_;
  }
  template <class T, class A>
  void Emplace(Kind k, T& member, A&& arg) {
    new (&member) T(std::forward<A>(arg));
    kind_ = k;
  }
  // Constructs the member of kind_ from `o`, which has that kind.
  void CopyFrom(const Value& o) {
    switch (kind_) {
      case Kind::kString:
        new (&u_.s) std::string(o.u_.s);
        break;
      case Kind::kList:
        new (&u_.l) ListPtr(o.u_.l);
        break;
      case Kind::kMap:
        new (&u_.m) MapPtr(o.u_.m);
        break;
      case Kind::kRecord:
        new (&u_.r) RecordPtr(o.u_.r);
        break;
      case Kind::kFunction:
        new (&u_.f) FunctionPtr(o.u_.f);
        break;
      default:
        u_.i = o.u_.i;
        break;
    }
  }
  void MoveFrom(Value& o) noexcept {
    switch (kind_) {
      case Kind::kString:
        new (&u_.s) std::string(std::move(o.u_.s));
        break;
      case Kind::kList:
        new (&u_.l) ListPtr(std::move(o.u_.l));
        break;
      case Kind::kMap:
        new (&u_.m) MapPtr(std::move(o.u_.m));
        break;
      case Kind::kRecord:
        new (&u_.r) RecordPtr(std::move(o.u_.r));
        break;
      case Kind::kFunction:
        new (&u_.f) FunctionPtr(std::move(o.u_.f));
        break;
      default:
        u_.i = o.u_.i;
        break;
    }
  }
  // Assignment to a value that owns memory; kept out of line, as the common case does not.
  void MoveAssignOwning(Value& o) noexcept;
  // Destroys the member; the value is null afterwards.
  void Release() noexcept {
    switch (kind_) {
      case Kind::kString:
        u_.s.~basic_string();
        break;
      case Kind::kList:
        u_.l.~ListPtr();
        break;
      case Kind::kMap:
        u_.m.~MapPtr();
        break;
      case Kind::kRecord:
        u_.r.~RecordPtr();
        break;
      case Kind::kFunction:
        u_.f.~FunctionPtr();
        break;
      default:
        break;
    }
    kind_ = Kind::kNull;
    u_.i = 0;  // a plain null
  }

  Storage u_;
  Kind kind_ = Kind::kNull;
  bool safe_ = false;
};

// Shortest round-trip text of a double; integral values without a fraction ("5", "2.5").
std::string FormatDouble(double d);

// Appends the shortest round-trip digits of `d` without an exponent ("0.00001",
// "15000000000000000"); nan and inf as "nan", "inf", "-inf".
void AppendPlainDouble(double d, std::string& out);

}  // namespace tmpl
