/*
 * Lexical path helpers: CleanPath reduces a path to a canonical text, and IsWithin and PathBelow
 * compare cleaned texts by prefix at a "/" boundary.
 */
#include "helper/path_clean.h"

#include <vector>

namespace quorvel::helper {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view elem = path.substr(i, j - i);
    i = j + 1;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // "a/b/../c" pops "b". A ".." with nothing before it, or after another "..", is kept when
      // the path is relative ("../../x" stays) and dropped when it is rooted.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
      continue;
    }
    parts.push_back(elem);
  }
  std::string out;
  if (rooted) out = "/";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

std::string ParentDir(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool IsWithin(std::string_view base, std::string_view path) {
  const std::string b = CleanPath(base);
  const std::string p = CleanPath(path);
  if (b == ".") return !p.starts_with('/') && p != ".." && !p.starts_with("../");
  if (b == "/") return p.starts_with('/');
  // The boundary check keeps "htmlx/a" out of "html": p[4] is "x", not "/".
  return p == b || (p.size() > b.size() && p.starts_with(b) && p[b.size()] == '/');
}

std::string PathBelow(std::string_view base, std::string_view path) {
  const std::string b = CleanPath(base);
  std::string p = CleanPath(path);
  if (p == b) return ".";
  if (b == "." && p != ".." && !p.starts_with("../") && !p.starts_with('/')) return p;
  // Every rooted path lies below "/". The result drops the leading slash, and "/" itself was
  // already answered by the equality above.
  if (b == "/" && p.starts_with('/')) return p.substr(1);
  if (p.size() > b.size() && p.starts_with(b) && p[b.size()] == '/') return p.substr(b.size() + 1);
  return p;
}

}  // namespace quorvel::helper
