// A record type for the engine's tests: a page with a title, a URL and sub-pages.
#pragma once

#include <memory>

#include "tmpl/value.h"

namespace tmpl::testing {

// Fields are found by exact, case-sensitive name, and any other name gives null; FieldNames fixes
// the order that json_script and for-unpacking follow.
class PageRecord : public Record {
 public:
  PageRecord(std::string title, std::string url, List sub = {})
      : title_(std::move(title)), url_(std::move(url)), sub_(std::move(sub)) {}
  std::string_view TypeName() const override { return "Page"; }
  std::span<const std::string_view> FieldNames() const override {
    static constexpr std::string_view kNames[] = {"Title", "Url", "Sub"};
    return kNames;
  }
  Value Field(std::string_view name) const override {
    if (name == "Title") return Value(title_);
    if (name == "Url") return Value(url_);
    if (name == "Sub") return Value(sub_);
    return Value();
  }

 private:
  std::string title_, url_;
  List sub_;
};

// Wraps a new PageRecord in a RecordPtr, the form in which a Value holds a record.
inline Value Page(std::string title, std::string url, List sub = {}) {
  return Value(
      RecordPtr(std::make_shared<PageRecord>(std::move(title), std::move(url), std::move(sub))));
}

}  // namespace tmpl::testing
