// Reading a content tree of 10,000 directories, each with its own config.yml, a Markdown
// file and another file: 100 sections of 99 pages each below the root.
//
// The site is generated once into <build>/tree_bench_site (or --site=DIR) and reused, since
// creating 30,000 files takes far longer than reading them. Its content directory also
// serves to time the whole program: quorvel -in <site> -out <dir>.
//
// Figures: 2 cores shared with other builds; interleaved runs, best wall of 7, CPU of the
// whole process (all threads) per read of the tree.
//   one thread, the library's YAML nodes (before)       wall 0.69 s  CPU 0.69 s
//   + config.yml files read on 2 worker threads         wall 0.42 s  CPU 0.68 s
//   own YAML tree from parser events alone (1 thread)   wall 0.47 s  CPU 0.47 s
//   both, and listing with getdents64 (now)             wall 0.32 s  CPU 0.46 s
// Single runs of the same code range up to 1.2 s with the other load: compare rows measured
// together, not figures from different sessions. Where the time goes now (perf): workers
// 65% (yaml-cpp's scanner alone 37% of all), the walk 33% (listing 20%).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/path_config.h"
#include "tree/tree_node.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSections = 100;
constexpr int kPagesPerSection = 99;

std::string site_dir = QV_BINARY_DIR "/tree_bench_site";

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

void WriteDir(const fs::path& dir, const std::string& title, int n) {
  fs::create_directories(dir);
  const std::string num = std::to_string(n);
  WriteFile(dir / "config.yml", "This:\n  Navname: " + title + "\n  Data:\n    teaser: Text " +
                                    num + "\nData:\n  section: s" + num +
                                    "\n  tags: [a, b, c]\nMeta:\n  Title: " + title + "\n");
  WriteFile(dir / "README.md", "# " + title + "\n");
  WriteFile(dir / "image.jpg", "x");
}

// The content directory of the generated site; generates it unless a complete one exists.
std::string ContentDir() {
  const fs::path site = site_dir;
  const fs::path content = site / "content";
  if (fs::exists(site / ".complete")) return content.string();
  fs::remove_all(site);
  fs::create_directories(content);
  WriteFile(site / "config.yml", "");
  WriteFile(content / "config.yml", "Data:\n  site: bench\n");
  for (int s = 0; s < kSections; ++s) {
    const fs::path section = content / (std::to_string(s) + "_Section_" + std::to_string(s));
    WriteDir(section, "Section " + std::to_string(s), s);
    for (int p = 0; p < kPagesPerSection; ++p) {
      WriteDir(section / (std::to_string(p) + "_Page_" + std::to_string(p)),
               "Page " + std::to_string(p), p);
    }
  }
  WriteFile(site / ".complete", "");
  return content.string();
}

void BM_ReadContentDir(benchmark::State& state) {
  const std::string content = ContentDir();
  const quorvel::config::PathConfig defaults = quorvel::config::DefaultPathConfig();
  for (auto _ : state) {
    quorvel::tree::TreeNode root;
    if (!root.ReadContentDir(content, "out", "", defaults)) {
      state.SkipWithError("the content tree could not be read");
      break;
    }
    benchmark::DoNotOptimize(root.Sub.size());
  }
  state.counters["dirs"] = 1 + kSections * (1 + kPagesPerSection);
}
// Wall time: the config.yml files are read on worker threads. CPU is that of the whole
// process, all threads.
BENCHMARK(BM_ReadContentDir)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--site=")) site_dir = arg.substr(7);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
