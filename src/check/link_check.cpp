#include "check/link_check.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "check/html_scan.h"
#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "helper/url.h"
#include "jobm/cpu_count.h"

namespace quorvel::check {
namespace {

bool IsAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A scheme ("https:", "mailto:", "data:") or "//host": the link leaves the site.
bool IsExternal(std::string_view link) {
  if (link.starts_with("//")) return true;
  if (link.empty() || !IsAsciiAlpha(link[0])) return false;
  for (char c : link.substr(1)) {
    if (c == ':') return true;
    if (!IsAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') break;
  }
  return false;
}

}  // namespace

bool IsHtmlPath(std::string_view path) {
  auto ends_with = [&](std::string_view ext) {
    if (path.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
      char c = path[path.size() - ext.size() + i];
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ext[i]) return false;
    }
    return true;
  };
  return ends_with(".html") || ends_with(".htm");
}

namespace {

bool IsTop(std::string_view fragment) {
  return fragment.size() == 3 && (fragment[0] | 0x20) == 't' && (fragment[1] | 0x20) == 'o' &&
         (fragment[2] | 0x20) == 'p';
}

enum class Kind { kMissing, kFile, kDirectory };

class Checker {
 public:
  explicit Checker(std::string out_dir) : out_dir_(std::move(out_dir)) {}

  void AddAnchors(const std::string& rel, std::unordered_set<std::string> anchors) {
    anchors_[rel] = std::move(anchors);
  }

  // Check, remembered: pages of one directory share most of their links (the navigation),
  // and a link resolves the same from every page of its directory unless it points into the
  // page itself ("#x", "?q", "").
  const std::string& CheckCached(const std::string& rel, const std::string& dir,
                                 const std::string& link) {
    bool own_page = link.empty() || link[0] == '#' || link[0] == '?';
    key_.assign(own_page ? rel : dir);
    key_ += '\n';
    key_ += link;
    auto it = checked_.find(key_);
    if (it == checked_.end()) it = checked_.emplace(key_, Check(rel, link)).first;
    return it->second;
  }

  // Checks `link` found in the page at `rel`; the reason when broken, else empty.
  std::string Check(const std::string& rel, std::string_view link) {
    std::string_view path_part = link;
    std::string_view fragment;
    if (size_t hash = link.find('#'); hash != std::string_view::npos) {
      path_part = link.substr(0, hash);
      fragment = link.substr(hash + 1);
    }
    if (size_t query = path_part.find('?'); query != std::string_view::npos) {
      path_part = path_part.substr(0, query);
    }
    std::string path = helper::PercentDecode(path_part);

    std::string target = rel;
    if (!path.empty()) {
      if (path[0] == '/') {
        // Above the root there is nothing: "/../a" is "/a", as a browser resolves it.
        target = helper::CleanPath(path).substr(1);
      } else {
        std::string dir = helper::ParentDir(rel);
        target = helper::CleanPath(dir.empty() || dir == "." ? path : dir + "/" + path);
        if (target == ".." || target.starts_with("../")) {
          return "leads outside the output directory";
        }
      }
      if (target == ".") target.clear();
      switch (KindOf(target)) {
        case Kind::kMissing:
          return fmt::format("'{}' does not exist", Shown(target));
        case Kind::kDirectory:
          target = target.empty() ? "index.html" : target + "/index.html";
          if (KindOf(target) != Kind::kFile) {
            return fmt::format("'{}' is a directory without index.html",
                               Shown(helper::ParentDir(target)));
          }
          break;
        case Kind::kFile:
          if (path.back() == '/') return fmt::format("'{}' is not a directory", target);
          break;
      }
    }
    if (fragment.empty() || !IsHtmlPath(target)) return {};
    const auto& anchors = AnchorsOf(target);
    if (anchors.contains(std::string(fragment))) return {};
    std::string decoded = helper::PercentDecode(fragment);
    if (anchors.contains(decoded) || IsTop(decoded)) return {};
    return fmt::format("no id '{}' in '{}'", decoded, target);
  }

 private:
  static std::string Shown(const std::string& target) { return target.empty() ? "/" : target; }

  std::string Full(const std::string& target) const {
    return target.empty() ? out_dir_ : out_dir_ + "/" + target;
  }

  Kind KindOf(const std::string& target) {
    auto [it, added] = kinds_.try_emplace(target, Kind::kMissing);
    if (added) {
      struct stat info {};
      if (stat(Full(target).c_str(), &info) == 0) {
        it->second = S_ISDIR(info.st_mode) ? Kind::kDirectory : Kind::kFile;
      }
    }
    return it->second;
  }

  // The anchors of an HTML file of the output that is not one of the checked pages are
  // read when a fragment first points into it.
  const std::unordered_set<std::string>& AnchorsOf(const std::string& target) {
    auto it = anchors_.find(target);
    if (it != anchors_.end()) return it->second;
    auto text = helper::ReadFile(Full(target));
    return anchors_[target] =
               text ? ScanHtml(text.value()).Anchors : std::unordered_set<std::string>{};
  }

  std::string out_dir_;
  std::string key_;
  std::unordered_map<std::string, std::string> checked_;
  std::unordered_map<std::string, Kind> kinds_;
  std::unordered_map<std::string, std::unordered_set<std::string>> anchors_;
};

}  // namespace

LinkReport CheckLinks(const std::string& out_dir, const std::vector<std::string>& pages) {
  Checker checker(helper::CleanPath(out_dir));
  LinkReport report;
  // All pages are scanned first, so that fragments into them need no second read.
  struct Scanned {
    std::string rel;
    std::vector<std::string> links;
    std::string read_error;
  };
  std::vector<Scanned> scanned(pages.size());
  std::vector<std::unordered_set<std::string>> anchors(pages.size());
  // Reading and scanning the pages is most of the work and needs nothing shared: it runs on
  // a few threads of its own, each taking the next page.
  std::atomic<size_t> next{0};
  auto scan = [&] {
    for (size_t i = next++; i < pages.size(); i = next++) {
      auto text = helper::ReadFile(pages[i]);
      if (!text) {
        scanned[i].read_error = "could not read the page: " + text.error().message;
        continue;
      }
      ScannedPage found = ScanHtml(text.value());
      scanned[i].rel = helper::PathBelow(out_dir, pages[i]);
      scanned[i].links = std::move(found.Links);
      anchors[i] = std::move(found.Anchors);
    }
  };
  {
    // One scanner per processor the process may use, as for the job workers.
    unsigned helpers = static_cast<unsigned>(std::min(jobm::CountAllowedCpus(), 8));
    helpers = std::min<std::size_t>(helpers, pages.size() / 64);
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < helpers; ++t) threads.emplace_back(scan);
    scan();
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (scanned[i].read_error.empty()) checker.AddAnchors(scanned[i].rel, std::move(anchors[i]));
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!scanned[i].read_error.empty()) {
      report.Broken.push_back({pages[i], "", std::move(scanned[i].read_error)});
    }
    std::unordered_set<std::string_view> reported;
    const std::string dir = helper::ParentDir(scanned[i].rel);
    for (const auto& link : scanned[i].links) {
      if (IsExternal(link)) continue;
      ++report.Links;
      const std::string& reason = checker.CheckCached(scanned[i].rel, dir, link);
      if (!reason.empty() && reported.insert(link).second) {
        report.Broken.push_back({pages[i], link, reason});
      }
    }
  }
  return report;
}

}  // namespace quorvel::check
