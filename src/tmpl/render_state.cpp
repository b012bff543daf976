#include "tmpl/render_state.h"

namespace tmpl {

std::span<const std::string_view> LoopRecord::FieldNames() const {
  static constexpr std::string_view kNames[] = {"counter", "counter0", "revcounter", "revcounter0",
                                                "first",   "last",     "parentloop"};
  return kNames;
}

Value LoopRecord::Field(std::string_view name) const {
  if (name.empty()) return Value();
  // Both spellings: forloop.counter and forloop.Counter.
  if (name[0] >= 'A' && name[0] <= 'Z') {
    std::string lower(name);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    return Field(lower);
  }
  if (name == "counter") return Value(counter0 + 1);
  if (name == "counter0") return Value(counter0);
  if (name == "revcounter") return Value(length - counter0);
  if (name == "revcounter0") return Value(length - counter0 - 1);
  if (name == "first") return Value(counter0 == 0);
  if (name == "last") return Value(counter0 == length - 1);
  if (name == "parentloop") return parent ? Value(parent) : Value();
  return Value();
}

void RenderState::Set(Name name, Value v) {
  size_t start = frames_.empty() ? 0 : frames_.back();
  for (size_t i = bindings_.size(); i > start && i > floor_; --i) {
    Binding& b = bindings_[i - 1];
    if (b.name == name) {
      b.own = std::move(v);
      b.ref = nullptr;
      return;
    }
  }
  Bind(name, std::move(v));
}

void RenderState::SetUpward(Name name, Value v) {
  for (size_t i = bindings_.size(); i > floor_; --i) {
    Binding& b = bindings_[i - 1];
    if (b.name == name) {
      b.own = std::move(v);
      b.ref = nullptr;
      return;
    }
  }
  Bind(name, std::move(v));
}

}  // namespace tmpl
