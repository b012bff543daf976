// Renders every Markdown file of a directory with our renderer and with plain cmark-gfm (the
// same extensions, raw HTML on, its smart punctuation on) and compares the two after undoing
// the differences we intend: typography written as entities, (c) and fractions, heading ids.
// Highlighting is off.
//
//   markdown_corpus DIR [--known FILE]
//
// Prints one line per mismatch with the first differing line of each side, then a summary with
// both renderers' times. FILE lists documents whose difference is known and explained, one
// "name: reason" a line ("#" starts a comment). Exit status 1 when a document that is not
// listed differs, or when a listed one no longer differs (the list must stay true).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <re2/re2.h>

#include "markdown/markdown.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string RenderWithCmark(const std::string& text) {
  cmark_gfm_core_extensions_ensure_registered();
  // Its smart punctuation, like ours, leaves code, raw HTML, escapes and entities alone.
  constexpr int kOptions =
      CMARK_OPT_UNSAFE | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_SMART;
  cmark_parser* parser = cmark_parser_new(kOptions);
  for (const char* name : {"table", "strikethrough", "autolink"}) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* document = cmark_parser_finish(parser);
  char* html = cmark_render_html(document, kOptions, cmark_parser_get_syntax_extensions(parser));
  std::string result = html != nullptr ? html : "";
  cmark_get_default_mem_allocator()->free(html);
  cmark_node_free(document);
  cmark_parser_free(parser);
  return result;
}

void ReplacePattern(std::string& text, const RE2& pattern, std::string_view rewrite) {
  RE2::GlobalReplace(&text, pattern, re2::StringPiece(rewrite.data(), rewrite.size()));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Both sides: quotes of either direction as one (the two sets of rules pick the direction
// differently in a few places), and "(C)" as "(c)".
void NormalizeBoth(std::string& html) {
  ReplaceAll(html, "\u201D", "\u201C");
  ReplaceAll(html, "\u2019", "\u2018");
  for (std::string_view upper : {"(C)", "(R)", "(TM)", "(Tm)", "(tM)"}) {
    std::string lower(upper);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ReplaceAll(html, upper, lower);
  }
}

// Ours: the typography's entities as the characters cmark-gfm's own smart punctuation writes;
// (c), (r), (tm) and fractions, which it lacks, as written; heading ids off.
void NormalizeOurs(std::string& html) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&ldquo;", "\u201C"}, {"&rdquo;", "\u201D"}, {"&lsquo;", "\u2018"},  {"&rsquo;", "\u2019"},
      {"&ndash;", "\u2013"}, {"&mdash;", "\u2014"}, {"&hellip;", "\u2026"}, {"&copy;", "(c)"},
      {"&reg;", "(r)"},      {"&trade;", "(tm)"},
  };
  for (const auto& [entity, text] : kEntities) ReplaceAll(html, entity, text);
  static const RE2 fraction(R"(<sup>(\d+)</sup>&frasl;<sub>(\d+)</sub>)");
  static const RE2 heading_id(R"(<h([1-6]) id="[^"]*">)");
  ReplacePattern(html, fraction, "\\1/\\2");
  ReplacePattern(html, heading_id, "<h\\1>");
}

// Theirs: ". . ." is an ellipsis for us, and the "{#id}" stays in the heading text.
void NormalizeTheirs(std::string& html) {
  ReplaceAll(html, ". . .", "\u2026");
  static const RE2 heading_id(R"([ \t]+\{#[^\s{}]+\}</h([1-6])>)");
  static const RE2 only_id(R"(<h([1-6])>\{#[^\s{}]+\}</h)");
  ReplacePattern(html, only_id, "<h\\1></h");
  ReplacePattern(html, heading_id, "</h\\1>");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Clip(const std::string& line) {
  return line.size() > 160 ? line.substr(0, 160) + "..." : line;
}

// The first line where the two differ, as "line N: ours | theirs".
std::string FirstDifference(const std::string& ours, const std::string& theirs) {
  std::vector<std::string> a = Lines(ours);
  std::vector<std::string> b = Lines(theirs);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string left = i < a.size() ? a[i] : "<end>";
    std::string right = i < b.size() ? b[i] : "<end>";
    if (left != right) {
      return "line " + std::to_string(i + 1) + ":\n    ours:   " + Clip(left) +
             "\n    cmark:  " + Clip(right);
    }
  }
  return "same lines, different bytes";
}

std::map<std::string, std::string> ReadKnown(const fs::path& path) {
  std::map<std::string, std::string> known;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(": ");
    if (colon != std::string::npos) known[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return known;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--known")) {
    std::cerr << "usage: markdown_corpus DIR [--known FILE]\n";
    return 2;
  }
  const fs::path dir = argv[1];
  std::map<std::string, std::string> known = argc == 4 ? ReadKnown(argv[3]) : decltype(known)();
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".md") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  Clock::duration ours_time{};
  Clock::duration theirs_time{};
  size_t bytes = 0;
  size_t matched = 0;
  size_t unexpected = 0;
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, dir).string();
    const std::string text = ReadFile(file);
    bytes += text.size();
    Clock::time_point start = Clock::now();
    std::string ours = quorvel::markdown::RenderMarkdown(text, false, "");
    Clock::time_point middle = Clock::now();
    std::string theirs = RenderWithCmark(text);
    ours_time += middle - start;
    theirs_time += Clock::now() - middle;

    NormalizeOurs(ours);
    NormalizeTheirs(theirs);
    NormalizeBoth(ours);
    NormalizeBoth(theirs);
    auto listed = known.find(name);
    if (ours == theirs) {
      ++matched;
      if (listed != known.end()) {
        std::cout << "FIXED " << name << " (listed as known: " << listed->second << ")\n";
        ++unexpected;
      }
      continue;
    }
    if (listed != known.end()) {
      std::cout << "known " << name << ": " << listed->second << "\n";
    } else {
      std::cout << "DIFFERS " << name << " " << FirstDifference(ours, theirs) << "\n";
      ++unexpected;
    }
  }
  auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  std::cout << matched << " of " << files.size() << " documents match (" << bytes / 1024
            << " KB); ours " << ms(ours_time) << " ms, cmark-gfm " << ms(theirs_time) << " ms; "
            << unexpected << " unexpected\n";
  return unexpected == 0 ? 0 : 1;
}
