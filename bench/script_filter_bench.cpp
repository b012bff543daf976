// One page's worth of script filter calls: 100 calls with the context of a site whose
// navigation has 1,000 entries (records with nested data, in NavSlice and NavMap).
//
//   BM_PageReadsOneField   the filter reads one context field (the common case)
//   BM_PageWalksNav        the filter walks all 1,000 navigation entries on every call
//   BM_PageCopiesContext   the filter copies the whole context on every call (JSON round
//                          trip): what converting the context eagerly for each call costs
//   BM_PageNewContextEachCall  as ReadsOneField, but every call gets a context map of its
//                          own, so nothing wrapped for one call is reused by the next
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "js/interpreter.h"

namespace {

using tmpl::Value;

class NavEntry final : public tmpl::Record {
 public:
  explicit NavEntry(int i)
      : name_("Section " + std::to_string(i)),
        go_to_("/section-" + std::to_string(i) + "/"),
        active_(i == 500),
        data_(tmpl::Map{{"Title", Value("About section " + std::to_string(i))},
                        {"Weight", Value(i)},
                        {"Tags", Value(tmpl::List{Value("a"), Value("b")})}}) {}
  std::string_view TypeName() const override { return "NavElement"; }
  std::span<const std::string_view> FieldNames() const override {
    static constexpr std::string_view kNames[] = {"Navname", "GoTo", "Active", "Data", "SubSlice"};
    return kNames;
  }
  Value Field(std::string_view name) const override {
    if (name == "Navname") return Value(name_);
    if (name == "GoTo") return Value(go_to_);
    if (name == "Active") return Value(active_);
    if (name == "Data") return data_;
    if (name == "SubSlice") return Value(tmpl::List{});
    return Value();
  }

 private:
  std::string name_, go_to_;
  bool active_;
  Value data_;
};

tmpl::Map PageContext() {
  tmpl::List slice;
  tmpl::Map nav_map;
  for (int i = 0; i < 1000; ++i) {
    Value entry(tmpl::RecordPtr(std::make_shared<NavEntry>(i)));
    slice.push_back(entry);
    nav_map.emplace("section-" + std::to_string(i), entry);
  }
  return tmpl::Map{{"CurrentPath", Value("section-500")},
                   {"Body", Value(std::string(2000, 'x'))},
                   {"NavSlice", Value(std::move(slice))},
                   {"NavMap", Value(std::move(nav_map))},
                   {"Data", Value(tmpl::Map{{"Price", Value(12.5)}})}};
}

std::unique_ptr<js::Interpreter> Load(const std::string& body) {
  char path[] = "/tmp/script-filter-bench-XXXXXX.js";
  int fd = mkstemps(path, 3);
  close(fd);
  std::ofstream(path) << "module.exports = function(input, param) {" << body << "};";
  auto js = std::move(js::Interpreter::Create()).value();
  auto loaded = js->Load(path);
  unlink(path);
  if (!loaded) {
    fprintf(stderr, "%s\n", loaded.error().message.c_str());
    abort();
  }
  return js;
}

void RunPage(benchmark::State& state, const std::string& body, bool new_context_each_call) {
  auto js = Load(body);
  const Value context(PageContext());
  const Value input("x");
  for (auto _ : state) {
    // Each page has a context of its own (the entries are shared, as between real pages).
    const Value page(tmpl::Map(context.AsMap()));
    for (int call = 0; call < 100; ++call) {
      Value own = new_context_each_call ? Value(tmpl::Map(context.AsMap())) : page;
      js::Property props[] = {{"context", own}};
      Value args[] = {input, Value()};
      auto result = js->Call(props, args);
      if (!result) {
        state.SkipWithError(result.error().message.c_str());
        return;
      }
      benchmark::DoNotOptimize(result);
    }
  }
}

void BM_PageReadsOneField(benchmark::State& state) {
  RunPage(state, "return this.context.CurrentPath + input;", false);
}
void BM_PageWalksNav(benchmark::State& state) {
  RunPage(state,
          "return _.filter(this.context.NavSlice, function(e) { return e.Active; })[0].Navname;",
          false);
}
void BM_PageCopiesContext(benchmark::State& state) {
  RunPage(state, "return JSON.parse(JSON.stringify(this.context)).CurrentPath;", false);
}
void BM_PageNewContextEachCall(benchmark::State& state) {
  RunPage(state, "return this.context.CurrentPath + input;", true);
}

BENCHMARK(BM_PageReadsOneField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWalksNav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCopiesContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageNewContextEachCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
