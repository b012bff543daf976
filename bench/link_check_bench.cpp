// The link check of -check on a built site: every HTML page below the directory named by
// QV_LINK_CHECK_SITE (default /tmp/bout, e.g. the output of bench/gen_site.py's project).
// Reports the CPU time of one whole check, file reading included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "check/link_check.h"

namespace {

void BM_CheckLinks(benchmark::State& state) {
  const char* env = std::getenv("QV_LINK_CHECK_SITE");
  const std::string dir = env ? env : "/tmp/bout";
  std::vector<std::string> pages;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (quorvel::check::IsHtmlPath(entry.path().native())) pages.push_back(entry.path());
  }
  if (pages.empty()) {
    state.SkipWithError("no HTML pages below the site directory");
    return;
  }
  std::size_t links = 0;
  for (auto _ : state) links = quorvel::check::CheckLinks(dir, pages).Links;
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_CheckLinks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
