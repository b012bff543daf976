/*
 * Compiles patterns under limits on group nesting and memory, caches compiled expressions per
 * process, and applies them. ReplaceAll finds successive matches and hands each match's groups to
 * ExpandTemplate, which resolves $ references through GroupIndex. GetRegexpParams maps group names
 * to the texts of the first match.
 */
#include "helper/regexp.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace quorvel::helper {

namespace {

// Deeper group nesting makes matching cost memory and time by the square of the depth
// (5,000 levels: 400 MB and 13 s per match), so patterns are refused beyond this.
constexpr int kMaxNesting = 1000;

// The deepest nesting of groups in `pattern`; escaped characters, character classes and
// \Q...\E quotes hold no groups.
int NestingDepth(std::string_view p) {
  int depth = 0;
  int deepest = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      // \Q...\E quotes literal text: i jumps to the "E" so the loop's ++i passes it. An unclosed
      // quote runs to the end, so nothing after it counts.
      if (i + 1 < p.size() && p[i + 1] == 'Q') {
        const size_t end = p.find("\\E", i + 2);
        if (end == std::string_view::npos) break;
        i = end + 1;
      } else {
        ++i;
      }
    } else if (c == '[') {
      // A "]" right after "[" or "[^" is a member, not the end.
      size_t j = i + 1;
      if (j < p.size() && p[j] == '^') ++j;
      // The scan then runs to the closing "]", stepping over escapes two bytes at a time, so
      // "[()]" or "[\]]" adds no depth.
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') j += p[j] == '\\' ? 2 : 1;
      i = j;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::unique_ptr<RE2> CompileRegexp(std::string_view pattern, std::string* error) {
  // Checked before RE2 parses the pattern, so a deeply nested pattern never reaches the parser.
  if (NestingDepth(pattern) > kMaxNesting) {
    if (error) {
      *error = "error parsing regexp: expression nests too deeply (more than " +
               std::to_string(kMaxNesting) + " levels of groups)";
    }
    return nullptr;
  }
  RE2::Options options;
  options.set_log_errors(false);
  // The library's budget for the compiled program and its matching automata, stated here
  // because it bounds what a pattern from a site may cost: beyond it the pattern is
  // refused as too large.
  options.set_max_mem(8 << 20);
  auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!re->ok()) {
    if (error) *error = "error parsing regexp: " + re->error();
    return nullptr;
  }
  return re;
}

const RE2* CompileRegexpCached(std::string_view pattern, std::string* error) {
  struct Entry {
    std::unique_ptr<RE2> re;
    std::string error;
  };
  static std::mutex mutex;
  // Failed compilations are cached too, with their text. Entries are never erased and the map is
  // never freed, so returned pointers stay valid to the end of the process.
  static auto* cache = new std::map<std::string, Entry, std::less<>>();  // never destroyed
  // The lock is held through compilation, so a pattern is compiled once even when threads ask for
  // it together.
  std::lock_guard lock(mutex);
  auto it = cache->find(pattern);
  if (it == cache->end()) {
    Entry entry;
    entry.re = CompileRegexp(pattern, &entry.error);
    it = cache->emplace(std::string(pattern), std::move(entry)).first;
  }
  if (!it->second.re && error) *error = it->second.error;
  return it->second.re.get();
}

namespace {

bool IsNameChar(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Group index named by `name`, or -1.
int GroupIndex(const RE2& re, std::string_view name) {
  bool digits = !name.empty();
  long num = 0;
  for (char c : name) {
    // The cap stops the accumulation before it can overflow; a longer run of digits is then looked
    // up as a name. "0" is accepted and names the whole match.
    if (c < '0' || c > '9' || num >= 100000000) {
      digits = false;
      break;
    }
    num = num * 10 + (c - '0');
  }
  if (digits && !(name[0] == '0' && name.size() > 1)) {
    // Group 0 is the whole match, so numbers up to NumberOfCapturingGroups are valid.
    return num <= re.NumberOfCapturingGroups() ? static_cast<int>(num) : -1;
  }
  const auto& named = re.NamedCapturingGroups();
  auto it = named.find(std::string(name));
  return it == named.end() ? -1 : it->second;
}

}  // namespace

void ExpandTemplate(std::string& out, std::string_view templ, const RE2& re,
                    std::span<const std::string_view> groups) {
  size_t i = 0;
  while (i < templ.size()) {
    size_t dollar = templ.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(templ.substr(i));
      return;
    }
    out.append(templ.substr(i, dollar - i));
    size_t p = dollar + 1;
    if (p < templ.size() && templ[p] == '$') {
      out += '$';
      i = p + 1;
      continue;
    }
    std::string_view name;
    size_t next;
    if (p < templ.size() && templ[p] == '{') {
      size_t end = p + 1;
      while (end < templ.size() && IsNameChar(templ[end])) ++end;
      // "${" without a name or without a closing "}" emits "$" and resumes at the "{", so "${a"
      // comes out as "${a".
      if (end == p + 1 || end >= templ.size() || templ[end] != '}') {
        out += '$';  // malformed: the "$" is plain text
        i = p;
        continue;
      }
      name = templ.substr(p + 1, end - p - 1);
      next = end + 1;
    } else {
      size_t end = p;
      while (end < templ.size() && IsNameChar(templ[end])) ++end;
      if (end == p) {
        out += '$';
        i = p;
        continue;
      }
      name = templ.substr(p, end - p);
      next = end;
    }
    int idx = GroupIndex(re, name);
    // A null data pointer marks a group that took no part, and such a group expands to nothing; a
    // group that matched empty text also adds nothing, but it is a real match.
    if (idx >= 0 && static_cast<size_t>(idx) < groups.size() && groups[idx].data() != nullptr) {
      out.append(groups[idx]);
    }
    i = next;
  }
}

std::string ReplaceAll(const RE2& re, std::string_view input, std::string_view templ) {
  const int ngroups = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(ngroups);
  std::vector<std::string_view> groups(ngroups);
  re2::StringPiece text(input.data(), input.size());
  std::string out;
  size_t last_end = 0;
  size_t pos = 0;
  // The "<=" lets an empty match at the very end of the input be found.
  while (pos <= input.size()) {
    if (!re.Match(text, pos, input.size(), RE2::UNANCHORED, pieces.data(), ngroups)) break;
    size_t start = pieces[0].data() - input.data();
    size_t end = start + pieces[0].size();
    out.append(input.substr(last_end, start - last_end));
    // An empty match at last_end is skipped, except at the start. With "a*" on "baa" and the
    // template "X": the empty match at 0 gives "X", then "aa" gives "X" after "b", and the empty
    // match at 3 is skipped, giving "XbX".
    if (end > last_end || start == 0) {
      for (int g = 0; g < ngroups; ++g) {
        groups[g] = pieces[g].data() ? std::string_view(pieces[g].data(), pieces[g].size())
                                     : std::string_view();
      }
      ExpandTemplate(out, templ, re, groups);
    }
    last_end = end;
    // Advance past the match, at least one character (a whole UTF-8 sequence).
    size_t width = 1;
    if (pos < input.size()) {
      unsigned char c = static_cast<unsigned char>(input[pos]);
      // The lead byte gives the UTF-8 sequence length; an ASCII or continuation byte counts as
      // one, and the width is clamped to the bytes left.
      if (c >= 0xF0)
        width = 4;
      else if (c >= 0xE0)
        width = 3;
      else if (c >= 0xC0)
        width = 2;
      width = std::min(width, input.size() - pos);
    }
    // pos moves to the match end, or one character further when the match ended before pos +
    // width, as an empty match does.
    if (pos + width > end) {
      pos += width;
    } else {
      pos = end;
    }
  }
  out.append(input.substr(last_end));
  return out;
}

std::map<std::string, std::string> GetRegexpParams(const RE2& re, std::string_view str) {
  std::map<std::string, std::string> params;
  const int n = re.NumberOfCapturingGroups();
  // n + 1 slots, because slot 0 receives the whole match.
  std::vector<re2::StringPiece> groups(n + 1);
  if (!re.Match(re2::StringPiece(str.data(), str.size()), 0, str.size(), RE2::UNANCHORED,
                groups.data(), n + 1)) {
    return params;
  }
  const auto& names = re.CapturingGroupNames();
  for (int i = 1; i <= n; ++i) {
    auto it = names.find(i);
    params[it == names.end() ? std::string() : it->second] =
        groups[i].data() ? std::string(groups[i].data(), groups[i].size()) : std::string();
  }
  return params;
}

}  // namespace quorvel::helper
