// Markdown rendering throughput on a mix of 1-5 KB README-like pages, next to cmark-gfm alone
// with the same extensions, and the cost of highlighting a 100-line code block.
// `markdown_bench --write-corpus=FILE` writes the page mix for the command-line comparison
// in markdown_bench.sh and exits.
#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "markdown/markdown.h"

namespace {

constexpr int kPages = 200;

class PageWriter {
 public:
  explicit PageWriter(unsigned seed) : random_(seed) {}

  std::string Page() {
    // Whole blocks are appended until the page reaches the target, so a page usually runs past it
    // by part of the last block: a target of 1000 with 980 bytes written and a 150-byte block
    // gives 1130.
    size_t target = Between(1000, 5000);
    std::string page = "# " + Words(2, 5) + " {#top}\n\n" + Paragraph() + "\n";
    while (page.size() < target) page += Block() + "\n";
    return page;
  }

 private:
  // Both bounds are inclusive, so Between(0, 9) draws one of ten values.
  size_t Between(size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random_);
  }

  std::string Word() {
    static const char* const kWords[] = {
        "station", "tide",   "height", "the",  "a",      "of",     "data",  "file",
        "run",     "config", "value",  "it's", "faster", "and",    "to",    "with",
        "offline", "page",   "list",   "is",   "user's", "output", "build", "section"};
    // The highest index is the array size minus one because Between includes its upper bound.
    return kWords[Between(0, std::size(kWords) - 1)];
  }

  std::string Words(size_t low, size_t high) {
    std::string text = Word();
    // The first word is taken before the loop, which then adds n - 1 more: Words(2, 5) drawing n =
    // 3 yields three words.
    for (size_t n = Between(low, high); n > 1; --n) {
      text += ' ';
      text += Word();
    }
    return text;
  }

  std::string Sentence() {
    std::string text = Words(4, 14);
    // Draws 0 to 6 add one inline element and draws 7 to 9 add none, so seven sentences in ten
    // carry emphasis, code, a link, quotes, a dash or a bare URL.
    switch (Between(0, 9)) {
      case 0:
        text += " *" + Words(1, 3) + "*";
        break;
      case 1:
        text += " **" + Words(1, 2) + "**";
        break;
      case 2:
        text += " `" + Word() + "_" + Word() + "`";
        break;
      case 3:
        text += " [" + Words(1, 3) + "](https://example.org/" + Word() + ")";
        break;
      case 4:
        text += " \"" + Words(2, 4) + "\"";
        break;
      case 5:
        text += " -- " + Words(2, 5);
        break;
      case 6:
        text += " (see https://example.org/docs)";
        break;
      default:
        break;
    }
    // One sentence in six ends with an ellipsis instead of a period.
    return text + (Between(0, 5) == 0 ? "..." : ".");
  }

  std::string Paragraph() {
    std::string text;
    // Each sentence ends on a line of its own with no blank line between them, so the sentences
    // stay one paragraph; Page adds the blank line after each block.
    for (size_t n = Between(2, 6); n > 0; --n) text += Sentence() + (n > 1 ? "\n" : "\n");
    return text;
  }

  std::string Block() {
    // Draws 0 to 7 pick a specific block and draws 8 to 11 fall through to a paragraph, so a third
    // of the blocks are plain paragraphs.
    switch (Between(0, 11)) {
      case 0:
        return "## " + Words(2, 4) + "\n";
      case 1:
        return "### " + Words(2, 4) + " {#" + Word() + "}\n";
      case 2: {
        std::string list;
        for (size_t n = Between(3, 7); n > 0; --n) list += "- " + Sentence() + "\n";
        return list;
      }
      case 3: {
        std::string list;
        for (size_t n = 1, count = Between(2, 5); n <= count; ++n) {
          list += std::to_string(n) + ". " + Sentence() + "\n";
        }
        return list;
      }
      case 4: {
        // The delimiter row makes this a table, and its ":-:" centers the Default column.
        std::string table = "| Option | Default | Meaning |\n|---|:-:|---|\n";
        for (size_t n = Between(2, 6); n > 0; --n) {
          table += "| `--" + Word() + "` | " + std::to_string(Between(1, 999)) + " | " +
                   Words(3, 8) + " |\n";
        }
        return table;
      }
      case 5:
        return "> " + Sentence() + "\n> " + Sentence() + "\n";
      case 6: {
        std::string code = "```sh\n";
        for (size_t n = Between(2, 8); n > 0; --n)
          code += Word() + " --" + Word() + " " + Word() + "\n";
        return code + "```\n";
      }
      case 7:
        // A word on one line followed by a line starting with ": ".
        return Word() + "\n: " + Sentence() + "\n";
      default:
        return Paragraph();
    }
  }

  // With the fixed seed given in Corpus, the generated pages are the same on every run built with
  // the same standard library, so timings from different runs compare the same text.
  std::mt19937 random_;
};

// The pages are built on the first call only and shared by all benchmarks and by --write-corpus,
// so page generation is not timed.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> pages = [] {
    PageWriter writer(42);
    std::vector<std::string> built;
    for (int i = 0; i < kPages; ++i) built.push_back(writer.Page());
    return built;
  }();
  return pages;
}

int64_t CorpusBytes() {
  int64_t bytes = 0;
  for (const std::string& page : Corpus()) bytes += static_cast<int64_t>(page.size());
  return bytes;
}

void BM_RenderMarkdown(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& page : Corpus()) {
      // Highlighting is off and the style is empty, so this measures the plain rendering path.
      benchmark::DoNotOptimize(quorvel::markdown::RenderMarkdown(page, false, ""));
    }
  }
  // Every iteration renders the whole corpus, so the byte rate is the iteration count times the
  // corpus size.
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_RenderMarkdown)->Unit(benchmark::kMillisecond);

// cmark-gfm alone, parser and renderer made per page as above, no tree passes.
void BM_CmarkGfmOnly(benchmark::State& state) {
  // Registration must come first, or cmark_find_syntax_extension would not find the three
  // extensions attached below.
  cmark_gfm_core_extensions_ensure_registered();
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;
  for (auto _ : state) {
    for (const std::string& page : Corpus()) {
      cmark_parser* parser = cmark_parser_new(options);
      for (const char* name : {"table", "strikethrough", "autolink"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
      }
      cmark_parser_feed(parser, page.data(), page.size());
      cmark_node* document = cmark_parser_finish(parser);
      // The renderer gets the parser's extension list so that table, strikethrough and autolink
      // nodes render as HTML.
      char* html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
      benchmark::DoNotOptimize(html);
      // Every page's buffer, tree and parser are freed inside the timed loop, matching the
      // per-page cost of the rendering measured above.
      std::free(html);
      cmark_node_free(document);
      cmark_parser_free(parser);
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_CmarkGfmOnly)->Unit(benchmark::kMillisecond);

// Twenty-five functions of four lines each make 100 code lines between the fence lines.
std::string HundredLineBlock() {
  std::string code = "```python\n";
  for (int i = 0; i < 25; ++i) {
    code += "def step_" + std::to_string(i) + "(values: list[int], limit=10) -> int:\n";
    code += "    \"\"\"Sum the values below the limit.\"\"\"  # docstring\n";
    code += "    total = sum(v for v in values if v < limit) * 0x1F\n";
    code += "    return total if total > 0 else -1\n";
  }
  return code + "```\n";
}

void BM_CodeBlock100Lines(benchmark::State& state) {
  const std::string block = HundredLineBlock();
  // Arg(0) times the plain rendering and Arg(1) the highlighted one.
  const bool highlight = state.range(0) != 0;
  // Called once before the loop, so the one-time loading stays out of the timed iterations.
  quorvel::markdown::RenderMarkdown(block, highlight, "monokai");  // loads the repository
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvel::markdown::RenderMarkdown(block, highlight, "monokai"));
  }
  state.SetLabel(highlight ? "highlighted" : "plain");
}
BENCHMARK(BM_CodeBlock100Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kWriteCorpus = "--write-corpus=";
  // Only a single argument starting with the prefix is taken as this mode: "--write-corpus=c.md"
  // writes to c.md. Any other command line goes to the benchmark library.
  if (argc == 2 && std::strncmp(argv[1], kWriteCorpus, std::strlen(kWriteCorpus)) == 0) {
    std::ofstream out(argv[1] + std::strlen(kWriteCorpus), std::ios::binary);
    // Each page is followed by one more newline, so consecutive pages stay separate blocks.
    for (const std::string& page : Corpus()) out << page << "\n";
    // The exit status is 1 if the file could not be opened or written.
    return out ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
