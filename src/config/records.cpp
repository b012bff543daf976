/*
 * Wraps copies of configuration records as template values whose fields are looked up by key
 * through each record's `Fields` list. `FieldValue` turns a member into a value by its type and
 * recurses into sub-records and collection lists through `RecordValue`, which boxes a `RecordOf`
 * copy in a shared pointer. Field names come from one static list per record type, built on first
 * use.
 */
#include "config/records.h"

#include <type_traits>
#include <vector>

namespace quorvel::config {
namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R>
Value RecordValue(const R& r);

// A field's value: absent optionals and maps are null, lists hold their records.
template <class T>
Value FieldValue(const T& v) {
  if constexpr (std::is_same_v<T, MapPtr>) {
    return v ? Value(v) : Value();
  } else if constexpr (IsOptional<T>::value) {
    if (!v) return Value();
    return FieldValue(*v);
  } else if constexpr (std::is_same_v<T, CollectionList>) {
    List list;
    list.reserve(v.size());
    for (const auto& item : v) list.push_back(RecordValue(item));
    return Value(std::move(list));
  } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
    return RecordValue(v);
  } else {
    return Value(v);
  }
}

// A record value holding a copy of `R`, seen through the names of its field list.
template <class R>
class RecordOf final : public tmpl::Record {
 public:
  explicit RecordOf(const R& value) : value_(value) {}
  std::string_view TypeName() const override { return R::kTypeName; }
  std::span<const std::string_view> FieldNames() const override { return Names(); }
  Value Field(std::string_view name) const override {
    Value out;
    R::Fields([&](std::string_view key, auto member, bool) {
      if (key == name) out = FieldValue(value_.*member);
    });
    return out;
  }

 private:
  static const std::vector<std::string_view>& Names() {
    // A function-local static, so C++ initialises it once per record type, even when the first
    // calls come at the same time.
    static const std::vector<std::string_view> names = [] {
      std::vector<std::string_view> n;
      R::Fields([&](std::string_view key, auto, bool) { n.push_back(key); });
      return n;
    }();
    return names;
  }

  R value_;
};

template <class R>
Value RecordValue(const R& r) {
  return Value(std::make_shared<const RecordOf<R>>(r));
}

}  // namespace

Value ToValue(const PathConfig& c) {
  return RecordValue(c);
}
Value ToValue(const ThisPathConfig& c) {
  return RecordValue(c);
}
Value ToValue(const IndexConfig& c) {
  return RecordValue(c);
}
Value ToValue(const MetaData& c) {
  return RecordValue(c);
}
Value ToValue(const DirnameConfig& c) {
  return RecordValue(c);
}
Value ToValue(const FilenameConfig& c) {
  return RecordValue(c);
}
Value ToValue(const MarkdownConfig& c) {
  return RecordValue(c);
}
Value ToValue(const ImagingConfig& c) {
  return RecordValue(c);
}
Value ToValue(const CollectionConfig& c) {
  return RecordValue(c);
}

}  // namespace quorvel::config
