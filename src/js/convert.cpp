#include "js/convert.h"

#include "js/heap.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace js::detail {
namespace {

constexpr const char* kHandlerKey = DUK_HIDDEN_SYMBOL("proxyHandler");
constexpr const char* kFinalizerKey = DUK_HIDDEN_SYMBOL("proxyFinalizer");
// On a proxy's target: the value it stands for (a pointer owned by the target, freed by
// its finalizer), the members converted or set so far, and whether a script changed it.
constexpr const char* kHeldKey = DUK_HIDDEN_SYMBOL("held");
constexpr const char* kMembersKey = DUK_HIDDEN_SYMBOL("members");
constexpr const char* kChangedKey = DUK_HIDDEN_SYMBOL("changed");
// The target itself, as a bare heap pointer (no reference, so no cycle): a proxy alive keeps
// its target alive. Hidden keys read through a proxy reach its target.
constexpr const char* kSelfKey = DUK_HIDDEN_SYMBOL("self");
constexpr const char* kHasOwnKey = DUK_HIDDEN_SYMBOL("hasOwnProperty");

// The value a proxy (or its target) stands for; nullptr for any other object.
const tmpl::Value* HeldValue(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, kHeldKey);
  auto* held = static_cast<const tmpl::Value*>(duk_get_pointer_default(ctx, -1, nullptr));
  duk_pop(ctx);
  return held;
}

bool Changed(duk_context* ctx, duk_idx_t index) {
  duk_get_prop_string(ctx, index, kChangedKey);
  bool changed = duk_to_boolean(ctx, -1);
  duk_pop(ctx);
  return changed;
}

// A list index in canonical form ("0", "17"; not "01" or "1.0").
bool ParseIndex(std::string_view key, std::size_t& index) {
  if (key.empty() || (key.size() > 1 && key[0] == '0')) return false;
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
  return error == std::errc() && end == key.data() + key.size();
}

// Pushes the member `key` of `held` and answers true, or answers false when it has none.
bool PushMember(duk_context* ctx, const tmpl::Value& held, std::string_view key) {
  switch (held.kind()) {
    case tmpl::Value::Kind::kMap:
      if (const tmpl::Value* member = held.Find(key)) {
        PushValue(ctx, *member);
        return true;
      }
      return false;
    case tmpl::Value::Kind::kList: {
      std::size_t index = 0;
      if (!ParseIndex(key, index) || index >= held.AsList().size()) return false;
      PushValue(ctx, held.AsList()[index]);
      return true;
    }
    case tmpl::Value::Kind::kRecord:
      for (std::string_view name : held.AsRecord().FieldNames()) {
        if (name == key) {
          PushValue(ctx, held.AsRecord().Field(name));
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

// get(target, key, receiver): members set by scripts, then members of the held value
// (converted once and kept), then whatever the target has (prototype methods, length).
duk_ret_t ProxyGet(duk_context* ctx) {
  if (!duk_is_symbol(ctx, 1)) {
    duk_get_prop_string(ctx, 0, kMembersKey);
    duk_dup(ctx, 1);
    if (duk_has_prop(ctx, -2)) {
      duk_dup(ctx, 1);
      duk_get_prop(ctx, -2);
      return 1;
    }
    const tmpl::Value* held = HeldValue(ctx, 0);
    duk_size_t length = 0;
    const char* key = duk_to_lstring(ctx, 1, &length);  // indexes come as numbers
    if (held && PushMember(ctx, *held, std::string_view(key, length))) {
      duk_dup(ctx, 1);
      duk_dup(ctx, -2);
      duk_put_prop(ctx, -4);
      return 1;
    }
    duk_pop(ctx);
  }
  duk_dup(ctx, 1);
  duk_get_prop(ctx, 0);
  return 1;
}

void MarkChanged(duk_context* ctx) {
  duk_push_true(ctx);
  duk_put_prop_string(ctx, 0, kChangedKey);
}

// set(target, key, value, receiver): kept on the target (for enumeration) and as a member.
duk_ret_t ProxySet(duk_context* ctx) {
  duk_dup(ctx, 1);
  duk_dup(ctx, 2);
  duk_put_prop(ctx, 0);
  if (!duk_is_symbol(ctx, 1)) {
    duk_get_prop_string(ctx, 0, kMembersKey);
    duk_dup(ctx, 1);
    duk_dup(ctx, 2);
    duk_put_prop(ctx, -3);
    MarkChanged(ctx);
  }
  duk_push_true(ctx);
  return 1;
}

// deleteProperty(target, key): gone from the target, and undefined as a member.
duk_ret_t ProxyDelete(duk_context* ctx) {
  duk_dup(ctx, 1);
  duk_del_prop(ctx, 0);
  if (!duk_is_symbol(ctx, 1)) {
    duk_get_prop_string(ctx, 0, kMembersKey);
    duk_dup(ctx, 1);
    duk_push_undefined(ctx);
    duk_put_prop(ctx, -3);
    MarkChanged(ctx);
  }
  duk_push_true(ctx);
  return 1;
}

// Frees the held value when the target is collected (or the heap destroyed).
duk_ret_t FinalizeTarget(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kHeldKey);
  delete static_cast<const tmpl::Value*>(duk_get_pointer_default(ctx, -1, nullptr));
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_string(ctx, 0, kHeldKey);
  return 0;
}

// Object.prototype.hasOwnProperty, which the interpreter answers for a proxy from the proxy
// object alone (always false): for our proxies it asks their target.
duk_ret_t HasOwnProperty(duk_context* ctx) {
  duk_push_this(ctx);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, kSelfKey);
    if (void* target = duk_get_pointer_default(ctx, -1, nullptr)) {
      duk_push_heapptr(ctx, target);
      duk_replace(ctx, -3);
    }
    duk_pop(ctx);
  }
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kHasOwnKey);
  duk_dup(ctx, -3);
  duk_dup(ctx, 0);
  duk_call_method(ctx, 1);
  return 1;
}

// Defines `key` on the object at the stack top as a plain enumerable data property.
void DefineKey(duk_context* ctx, std::string_view key) {
  duk_push_lstring(ctx, key.data(), key.size());
  duk_push_undefined(ctx);
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE);
}

void PushProxy(duk_context* ctx, const tmpl::Value& value) {
  switch (value.kind()) {
    case tmpl::Value::Kind::kList: {
      std::size_t size = value.AsList().size();
      duk_push_array(ctx);
      for (std::size_t i = 0; i < size; ++i) {
        duk_push_undefined(ctx);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
      }
      break;
    }
    case tmpl::Value::Kind::kMap:
      duk_push_object(ctx);
      for (const auto& [key, member] : value.AsMap()) DefineKey(ctx, key);
      break;
    default:
      duk_push_object(ctx);
      for (std::string_view name : value.AsRecord().FieldNames()) DefineKey(ctx, name);
      break;
  }
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kFinalizerKey);
  duk_set_finalizer(ctx, -3);
  auto held = std::make_unique<const tmpl::Value>(value);
  duk_push_pointer(ctx, const_cast<tmpl::Value*>(held.get()));
  duk_put_prop_string(ctx, -3, kHeldKey);
  held.release();  // the target's finalizer frees it
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -3, kMembersKey);
  duk_push_pointer(ctx, duk_get_heapptr(ctx, -2));
  duk_put_prop_string(ctx, -3, kSelfKey);
  duk_get_prop_string(ctx, -1, kHandlerKey);
  duk_remove(ctx, -2);  // the stash
  duk_push_proxy(ctx, 0);
}

class Converter {
 public:
  explicit Converter(duk_context* ctx) : ctx_(ctx) {}

  tmpl::Value Convert(duk_idx_t index, int depth) {
    Charge();
    switch (duk_get_type(ctx_, index)) {
      case DUK_TYPE_BOOLEAN:
        return tmpl::Value(static_cast<bool>(duk_get_boolean(ctx_, index)));
      case DUK_TYPE_NUMBER:
        return Number(duk_get_number(ctx_, index));
      case DUK_TYPE_STRING: {
        if (duk_is_symbol(ctx_, index)) return tmpl::Value();
        duk_size_t length = 0;
        const char* text = duk_get_lstring(ctx_, index, &length);
        return tmpl::Value(std::string(text, length));
      }
      case DUK_TYPE_OBJECT:
        return Object(duk_normalize_index(ctx_, index), depth);
      default:
        return tmpl::Value();
    }
  }

 private:
  void Charge() {
    if (++count_ > kMaxValues) {
      ThrowError(ctx_, DUK_ERR_RANGE_ERROR,
                 "result too large: more than " + std::to_string(kMaxValues) + " values");
    }
  }

  static tmpl::Value Number(double d) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (std::trunc(d) == d && std::fabs(d) <= kExact && !(d == 0 && std::signbit(d))) {
      return tmpl::Value(static_cast<std::int64_t>(d));
    }
    return tmpl::Value(d);
  }

  tmpl::Value Object(duk_idx_t index, int depth) {
    const tmpl::Value* held = HeldValue(ctx_, index);
    if (held && !Changed(ctx_, index)) return *held;
    if (depth >= kMaxDepth) {
      ThrowError(ctx_, DUK_ERR_RANGE_ERROR,
                 "result nested more than " + std::to_string(kMaxDepth) + " levels deep");
    }
    duk_require_stack(ctx_, 4);
    if (duk_is_array(ctx_, index) || (held && held->IsList())) return Array(index, depth);
    tmpl::Map map;
    duk_enum(ctx_, index, DUK_ENUM_OWN_PROPERTIES_ONLY);
    // Keys only: the enumerator of a proxy reads values from its target, not through it.
    while (duk_next(ctx_, -1, 0)) {
      duk_dup_top(ctx_);
      duk_get_prop(ctx_, index);
      if (!duk_is_undefined(ctx_, -1)) {
        tmpl::Value member = Convert(-1, depth + 1);
        duk_size_t length = 0;
        const char* key = duk_get_lstring(ctx_, -2, &length);
        map.insert_or_assign(std::string(key, length), std::move(member));
      }
      duk_pop_2(ctx_);
    }
    duk_pop(ctx_);
    return tmpl::Value(std::move(map));
  }

  tmpl::Value Array(duk_idx_t index, int depth) {
    tmpl::List list;
    duk_size_t length = duk_get_length(ctx_, index);
    for (duk_size_t i = 0; i < length; ++i) {
      Charge();  // holes count too, so a vast sparse array ends with an error
      if (!duk_has_prop_index(ctx_, index, static_cast<duk_uarridx_t>(i))) continue;
      duk_get_prop_index(ctx_, index, static_cast<duk_uarridx_t>(i));
      list.push_back(Convert(-1, depth + 1));
      duk_pop(ctx_);
    }
    return tmpl::Value(std::move(list));
  }

  duk_context* ctx_;
  std::size_t count_ = 0;
};

}  // namespace

void InstallConversions(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_push_bare_object(ctx);
  duk_push_c_function(ctx, ProxyGet, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, ProxySet, 4);
  duk_put_prop_string(ctx, -2, "set");
  duk_push_c_function(ctx, ProxyDelete, 2);
  duk_put_prop_string(ctx, -2, "deleteProperty");
  duk_put_prop_string(ctx, -2, kHandlerKey);
  duk_push_c_function(ctx, FinalizeTarget, 2);
  duk_put_prop_string(ctx, -2, kFinalizerKey);
  duk_get_global_string(ctx, "Object");
  duk_get_prop_string(ctx, -1, "prototype");
  duk_get_prop_string(ctx, -1, "hasOwnProperty");
  duk_put_prop_string(ctx, -4, kHasOwnKey);
  duk_push_string(ctx, "hasOwnProperty");
  duk_push_c_function(ctx, HasOwnProperty, 1);
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE);
  duk_pop_3(ctx);
}

void PushValue(duk_context* ctx, const tmpl::Value& value) {
  switch (value.kind()) {
    case tmpl::Value::Kind::kBool:
      duk_push_boolean(ctx, value.AsBool());
      return;
    case tmpl::Value::Kind::kInt:
      duk_push_number(ctx, static_cast<double>(value.AsInt()));
      return;
    case tmpl::Value::Kind::kDouble:
      duk_push_number(ctx, value.AsDouble());
      return;
    case tmpl::Value::Kind::kString:
      duk_push_lstring(ctx, value.AsString().data(), value.AsString().size());
      return;
    case tmpl::Value::Kind::kList:
    case tmpl::Value::Kind::kMap:
    case tmpl::Value::Kind::kRecord:
      PushProxy(ctx, value);
      return;
    default:  // null, and functions: scripts reach nothing of the host
      duk_push_undefined(ctx);
      return;
  }
}

tmpl::Value ToValue(duk_context* ctx, duk_idx_t index) {
  return Converter(ctx).Convert(index, 0);
}

bool IsUnchangedWrapperOf(duk_context* ctx, duk_idx_t index, const tmpl::Value& value) {
  const tmpl::Value* held = HeldValue(ctx, index);
  if (!held || held->kind() != value.kind() || Changed(ctx, index)) return false;
  switch (value.kind()) {
    case tmpl::Value::Kind::kList:
      return held->list_ptr() == value.list_ptr();
    case tmpl::Value::Kind::kMap:
      return held->map_ptr() == value.map_ptr();
    case tmpl::Value::Kind::kRecord:
      return held->record_ptr() == value.record_ptr();
    default:
      return false;
  }
}

}  // namespace js::detail
