// The link check of -check: after a build, every internal href and src of the written HTML
// pages must name a file of the output directory (a directory stands for its index.html),
// and every #fragment an id (or <a name>) in the target page. Links with a scheme
// ("https:", "mailto:", ...) and protocol-relative links ("//host/...") are external and
// not looked at; nothing is fetched.
//
// Answers its findings as values (app/ logs them; the development server may show them);
// reads files only, on a few short-lived threads of its own. Main thread, or any one thread
// at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::check {

struct BrokenLink {
  std::string Page;    // the page's path as given
  std::string Link;    // the attribute value, character references decoded
  std::string Reason;  // why it does not resolve
};

struct LinkReport {
  std::size_t Links = 0;           // internal links looked at
  std::vector<BrokenLink> Broken;  // by page in the order given, then in document order
};

// Whether `path` ends in ".html" or ".htm" (any case): the files checked as pages.
bool IsHtmlPath(std::string_view path);

// `pages` are paths of HTML files below `out_dir` (as the page loop wrote them). A broken
// link is reported once per page, however often the page repeats it.
LinkReport CheckLinks(const std::string& out_dir, const std::vector<std::string>& pages);

}  // namespace quorvel::check
