// The state of one execution: the variables in scope on top of the caller's context,
// the autoescape switch, the block chain of the extends in force, per-node state of cycle
// and ifchanged, and the error that stopped the execution.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tmpl/location.h"
#include "tmpl/name.h"
#include "tmpl/value.h"

namespace tmpl {

class Scope;
struct BlockNode;
using BlockChain = std::vector<const BlockNode*>;  // the most derived block first
using BlockTable = std::unordered_map<std::string, BlockChain>;

// How deep templates may nest includes, macro calls and block.super at execution.
inline constexpr int kMaxRenderDepth = 64;

// One variable in scope. Loop variables refer to the element of the sequence being
// iterated (which the loop keeps alive); other variables hold their value.
struct Binding {
  Name name;
  const Value* ref = nullptr;
  Value own;
  const Value& get() const { return ref ? *ref : own; }
};

// forloop.counter and friends. One per execution of a for tag; the loop updates it in place.
class LoopRecord : public Record {
 public:
  enum class FieldId : std::int8_t {
    kNone = -1,
    kCounter,
    kCounter0,
    kRevcounter,
    kRevcounter0,
    kFirst,
    kLast,
    kParentloop
  };
  // The field a member name means, in either spelling (counter, Counter); kNone for others.
  static FieldId IdOf(std::string_view name);
  // Paths such as forloop.first resolve the name when the template is parsed.
  Value Get(FieldId id) const;

  std::string_view TypeName() const override { return "forloop"; }
  std::span<const std::string_view> FieldNames() const override;
  Value Field(std::string_view name) const override { return Get(IdOf(name)); }

  std::int64_t counter0 = 0;
  std::int64_t length = 0;
  RecordPtr parent;
  // Last values seen by each ifchanged tag inside this loop.
  std::vector<std::pair<const void*, std::string>> changed;
};

class RenderState {
 public:
  explicit RenderState(const Map& base, const Scope* scope = nullptr)
      : base_(&base), scope_(scope) {}
  RenderState(const RenderState&) = delete;
  RenderState& operator=(const RenderState&) = delete;

  // The value of a name, innermost scope first; nullptr when it is not there.
  const Value* Lookup(Name name) const {
    for (size_t i = index_.size(); i > floor_; --i) {
      if (index_[i - 1].first == name) return &index_[i - 1].second->get();
    }
    if (!base_visible_) return nullptr;
    auto it = base_->find(name.view());
    return it == base_->end() ? nullptr : &it->second;
  }

  // Scopes: a frame holds the variables a tag adds; popping drops them.
  size_t PushFrame() {
    frames_.push_back(bindings_.size());
    return frames_.size();
  }
  void PopFrame() {
    bindings_.resize(frames_.back());
    index_.resize(frames_.back());
    frames_.pop_back();
  }
  // Adds a variable to the innermost frame; answers its index for in-place updates.
  size_t Bind(Name name, Value v) {
    bindings_.push_back(Binding{name, nullptr, std::move(v)});
    index_.emplace_back(name, &bindings_.back());
    return bindings_.size() - 1;
  }
  size_t BindRef(Name name, const Value* v) {
    bindings_.push_back(Binding{name, v, Value()});
    index_.emplace_back(name, &bindings_.back());
    return bindings_.size() - 1;
  }
  Binding& binding(size_t index) { return bindings_[index]; }
  // Assigns in the innermost frame: overwrites a variable of that frame or adds one.
  void Set(Name name, Value v);
  // Assigns where the name is already bound (innermost first), else in the innermost frame.
  void SetUpward(Name name, Value v);

  // Hides everything bound so far (and the context unless `keep_context`): for
  // "include ... only" and macro bodies. Restore with the answered Isolation.
  struct Isolation {
    size_t floor;
    bool base_visible;
  };
  Isolation Isolate(bool keep_context) {
    Isolation saved{floor_, base_visible_};
    floor_ = bindings_.size();
    base_visible_ = keep_context;
    return saved;
  }
  void Restore(const Isolation& saved) {
    floor_ = saved.floor;
    base_visible_ = saved.base_visible;
  }

  const Map& base() const { return *base_; }
  const Scope* scope() const { return scope_; }

  // Records the error that stops the execution; answers false for `return st.Fail(...)`.
  bool Fail(Error e) {
    error_ = std::move(e);
    return false;
  }
  bool Fail(const Loc& loc, std::string_view message) {
    return Fail(LocatedError(kSenderExecution, loc, message));
  }
  const Error& error() const { return error_; }

  bool autoescape = true;
  // Set while an if condition is evaluated: there, as in Django, a missing variable is None
  // before its filters run ({{ }} hands filters the empty text instead).
  bool missing_is_none = false;
  int depth = 0;
  // Reused by {{ }} for text on its way to escaping.
  std::string scratch;
  // The block table of the extends in force (nullptr: blocks render their own body).
  const BlockTable* blocks = nullptr;
  struct ActiveBlock {
    const BlockChain* chain;
    size_t index;
  };
  std::vector<ActiveBlock> active_blocks;
  // The innermost running for loop.
  std::shared_ptr<LoopRecord> loop;
  // State of cycle and ifchanged tags outside loops, by node.
  std::unordered_map<const void*, std::size_t> cycle_state;
  std::unordered_map<const void*, std::string> changed_state;
  // Macros refer to the execution through this handle; it expires with the execution.
  std::shared_ptr<RenderState*> Session() {
    if (!session_) session_ = std::make_shared<RenderState*>(this);
    return session_;
  }

 private:
  const Map* base_;
  const Scope* scope_;
  // The variables, in a deque so that values stay put while scopes grow; and an index of
  // them in one array for the lookup.
  std::deque<Binding> bindings_;
  std::vector<std::pair<Name, const Binding*>> index_;
  std::vector<size_t> frames_;
  size_t floor_ = 0;
  bool base_visible_ = true;
  Error error_;
  std::shared_ptr<RenderState*> session_;
};

}  // namespace tmpl
