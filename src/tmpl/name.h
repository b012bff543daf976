// Names of template variables, interned: one object per spelling, so that scopes compare
// names by pointer. Made at parse time, never freed.
#pragma once

#include <string>
#include <string_view>

namespace tmpl {

class Name {
 public:
  Name();                                // the empty name
  explicit Name(std::string_view text);  // the interned name of `text`

  std::string_view view() const { return *text_; }
  const std::string& str() const { return *text_; }
  bool empty() const { return text_->empty(); }
  friend bool operator==(Name a, Name b) { return a.text_ == b.text_; }

 private:
  const std::string* text_;
};

}  // namespace tmpl
