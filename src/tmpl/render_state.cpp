/*
 * Implements the forloop record's field lookup and the two assignment rules of RenderState. A
 * member name maps to a FieldId by its position in the FieldNames list, so the enum order must
 * match that list. Set searches only the innermost frame, SetUpward every visible binding; both
 * stop at the isolation floor and fall back to Bind.
 */
#include "tmpl/render_state.h"

namespace tmpl {

std::span<const std::string_view> LoopRecord::FieldNames() const {
  static constexpr std::string_view kNames[] = {"counter", "counter0", "revcounter", "revcounter0",
                                                "first",   "last",     "parentloop"};
  return kNames;
}

LoopRecord::FieldId LoopRecord::IdOf(std::string_view name) {
  if (name.empty()) return FieldId::kNone;
  // Both spellings: forloop.counter and forloop.Counter.
  const auto names = LoopRecord().FieldNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view n = names[i];
    // Only the first letter may be capitalised: "Counter" matches, "COUNTER" does not.
    if (n.size() == name.size() && (name[0] == n[0] || name[0] == n[0] - 'a' + 'A') &&
        name.substr(1) == n.substr(1)) {
      return static_cast<FieldId>(i);
    }
  }
  return FieldId::kNone;
}

Value LoopRecord::Get(FieldId id) const {
  switch (id) {
    case FieldId::kCounter:
      return Value(counter0 + 1);
    case FieldId::kCounter0:
      return Value(counter0);
    case FieldId::kRevcounter:
      return Value(length - counter0);
    case FieldId::kRevcounter0:
      // E.g. length 3 on the first pass: revcounter 3, revcounter0 2.
      return Value(length - counter0 - 1);
    case FieldId::kFirst:
      return Value(counter0 == 0);
    case FieldId::kLast:
      return Value(counter0 == length - 1);
    case FieldId::kParentloop:
      return parent ? Value(parent) : Value();
    case FieldId::kNone:
      break;
  }
  return Value();
}

void RenderState::Set(Name name, Value v) {
  size_t start = frames_.empty() ? 0 : frames_.back();
  // Stops at the frame start and at the floor, so an isolated scope never rewrites a binding above
  // it.
  for (size_t i = bindings_.size(); i > start && i > floor_; --i) {
    Binding& b = bindings_[i - 1];
    if (b.name == name) {
      // Clearing ref turns a loop variable's reference into an owned value.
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
