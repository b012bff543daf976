// Template parsing and execution on any text, with a small fixed context that holds one
// value of every kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template_root.h"
#include "tmpl/template.h"

namespace {

// Built once, the context gives parsed templates one value of each kind to reach: escaped and safe
// text, positive and negative integers, a float, a boolean, none, a list, a map and a callable.
const tmpl::Map& Context() {
  static const tmpl::Map context = [] {
    tmpl::Map nested{{"k", tmpl::Value("v")}, {"n", tmpl::Value(std::int64_t{3})}};
    tmpl::List list{tmpl::Value(std::int64_t{1}), tmpl::Value("two"), tmpl::Value(2.5),
                    tmpl::Value(nested)};
    return tmpl::Map{
        {"s", tmpl::Value("Text <b>&amp;</b> 'x'")},
        {"safe", tmpl::Value::Safe("<i>safe</i>")},
        {"n", tmpl::Value(std::int64_t{42})},
        {"neg", tmpl::Value(std::int64_t{-7})},
        {"f", tmpl::Value(2.5)},
        {"b", tmpl::Value(true)},
        {"none", tmpl::Value()},
        {"l", tmpl::Value(list)},
        {"m", tmpl::Value(nested)},
        {"fn", tmpl::Value(tmpl::Function([](std::span<const tmpl::Value> args) {
           // The callable returns the number of arguments it received, so calls with any argument
           // count succeed.
           return tmpl::Result<tmpl::Value>(tmpl::Value(static_cast<std::int64_t>(args.size())));
         }))},
    };
  }();
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The engine is made once per process and rooted at the shared templates directory, so the
  // includes, parents and macros that inputs name resolve there.
  static const tmpl::Engine engine(quorvel::fuzz::TemplateRoot());
  auto parsed = engine.ParseString(text, "fuzz.html");
  // Parse errors end the run; an error from executing is just as acceptable and its result goes
  // unused.
  if (!parsed) return 0;
  auto out = tmpl::Execute(*parsed.value(), Context());
  return 0;
}
