// Renders a navigation-style template (a loop of 100 entries with nested ifs and filters)
// with the template engine. template_bench_django.py renders the same template and data with
// Django; template_bench.sh runs both and prints the ratio.
//
//   template_bench [--dump]   (--dump: print one rendering and exit)
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#include "tmpl/filter.h"
#include "tmpl/template.h"

namespace {

const std::string kTemplate = std::string(QV_BENCH_DIR) + "/template_bench_nav.html";

// The three filters the template uses, registered here when the built-in library does not
// have them yet, so that the benchmark runs on any checkout.
tmpl::Engine& BenchEngine() {
  static tmpl::Engine* engine = new tmpl::Engine();
  return *engine;
}

void RegisterFallbackFilters() {
  tmpl::FilterRegistry& r = BenchEngine().filters();
  if (!r.Has("upper")) {
    (void)r.Add("upper", [](const tmpl::FilterArgs& a) -> tmpl::Result<tmpl::Value> {
      std::string s = a.input.ToString();
      for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return tmpl::Value(std::move(s));
    });
  }
  if (!r.Has("default")) {
    (void)r.Add("default", [](const tmpl::FilterArgs& a) -> tmpl::Result<tmpl::Value> {
      return a.input.Truthy() || !a.param ? a.input : *a.param;
    });
  }
  if (!r.Has("length")) {
    (void)r.Add("length", [](const tmpl::FilterArgs& a) -> tmpl::Result<tmpl::Value> {
      if (a.input.IsList()) return tmpl::Value(a.input.AsList().size());
      if (a.input.IsString()) return tmpl::Value(a.input.AsString().size());
      return tmpl::Value(0);
    });
  }
}

// The same data as template_bench_django.py builds.
tmpl::Map NavContext() {
  tmpl::List nav;
  for (int i = 0; i < 100; ++i) {
    tmpl::Map item;
    item["Navname"] = tmpl::Value("Section " + std::to_string(i) + " & more");
    item["Url"] = tmpl::Value("/section-" + std::to_string(i) + "/");
    item["Title"] =
        tmpl::Value(i % 3 == 0 ? std::string() : "About section <" + std::to_string(i) + ">");
    item["Active"] = tmpl::Value(i == 42);
    tmpl::List sub;
    if (i % 5 == 0 || i == 42) {
      for (int j = 0; j < 3; ++j) {
        tmpl::Map s;
        s["Navname"] = tmpl::Value("Page " + std::to_string(j));
        s["Url"] =
            tmpl::Value("/section-" + std::to_string(i) + "/page-" + std::to_string(j) + "/");
        s["Active"] = tmpl::Value(i == 42 && j == 1);
        sub.emplace_back(std::move(s));
      }
    }
    item["Sub"] = tmpl::Value(std::move(sub));
    nav.emplace_back(std::move(item));
  }
  tmpl::Map ctx;
  ctx["NavSlice"] = tmpl::Value(std::move(nav));
  ctx["nav_class"] = tmpl::Value("main-nav");
  return ctx;
}

tmpl::TemplatePtr Parse() {
  RegisterFallbackFilters();
  auto t = BenchEngine().ParseFile(kTemplate);
  if (!t) {
    std::cerr << t.error().message << "\n";
    std::exit(1);
  }
  return t.value();
}

void BM_RenderNav(benchmark::State& state) {
  tmpl::TemplatePtr t = Parse();
  tmpl::Map ctx = NavContext();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = tmpl::Execute(*t, ctx);
    bytes = out.value().size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RenderNav)->Unit(benchmark::kMicrosecond);

// As a page loop does it: one output buffer reused for every rendering.
void BM_RenderNavReusedBuffer(benchmark::State& state) {
  tmpl::TemplatePtr t = Parse();
  tmpl::Map ctx = NavContext();
  std::string out;
  for (auto _ : state) {
    out.clear();
    (void)tmpl::ExecuteTo(*t, ctx, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RenderNavReusedBuffer)->Unit(benchmark::kMicrosecond);

void BM_ParseNav(benchmark::State& state) {
  RegisterFallbackFilters();
  for (auto _ : state) {
    auto t = BenchEngine().ParseFile(kTemplate);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ParseNav)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--dump") == 0) {
    auto out = tmpl::Execute(*Parse(), NavContext());
    if (!out) {
      std::cerr << out.error().message << "\n";
      return 1;
    }
    std::cout << out.value();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
