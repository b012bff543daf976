#include "tmpl/escape.h"

#include <array>

namespace tmpl {
namespace {

// The replacement of each byte, or nullptr for bytes written as they are.
constexpr std::array<const char*, 256> kReplacements = [] {
  std::array<const char*, 256> t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['"'] = "&quot;";
  t['\''] = "&#39;";
  return t;
}();

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const char* run = text.data();
  const char* end = run + text.size();
  for (const char* p = run; p < end; ++p) {
    const char* rep = kReplacements[static_cast<unsigned char>(*p)];
    if (!rep) continue;
    out.append(run, p - run);
    out.append(rep);
    run = p + 1;
  }
  out.append(run, end - run);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscaped(out, text);
  return out;
}

}  // namespace tmpl
