/*
 * Walks the whole content tree from the root to build, for one page, nested navigation entries
 * keyed by output name and listed in tree order, plus the chain of entries on the way to that
 * page. Builder::Level recurses into each visible sub node that is not ignored. It strips the
 * run's output directory prefix from output paths to get entry paths. It marks an entry active
 * when the page's nav path lies at or below it.
 */
#include "render/navigation.h"

#include <algorithm>

#include "config/global_config.h"
#include "config/records.h"
#include "helper/path_clean.h"
#include "helper/regexp.h"
#include "logger/logger.h"

namespace quorvel::render {
namespace {

using config::Value;

std::string_view LastElement(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

helper::Result<bool> IgnoredForNav(const tree::TreeNode& sub) {
  const auto& path = sub.Config.Path;
  if (!path || !path->IgnoreForNav || path->IgnoreForNav->empty()) return false;
  std::string err;
  const RE2* re = helper::CompileRegexpCached(*path->IgnoreForNav, &err);
  if (!re) {
    return base::InFile(
        helper::FailWith(helper::Fail(err), "could not compile IngoreForNav regexp '%s' in '%s'",
                         *path->IgnoreForNav, sub.InputPath),
        sub.InputPath);
  }
  std::string_view name = LastElement(sub.InputPath);
  // PartialMatch finds the pattern anywhere in the directory's last name unless the pattern is
  // anchored, so "draft" also ignores "old-drafts".
  if (!RE2::PartialMatch(re2::StringPiece(name.data(), name.size()), *re)) return false;
  logger::D("ignoring input directory '%s' in navigation", sub.InputPath);
  return true;
}

// Whether the page at `active_nav` lies at or below the entry at `el_path`: the paths are
// equal, or the page's path continues the entry's with "/" (blog is not on the way to
// blogroll).
bool OnTheWay(std::string_view active_nav, std::string_view el_path) {
  return active_nav.starts_with(el_path) &&
         (active_nav.size() == el_path.size() || active_nav[el_path.size()] == '/');
}

struct Builder {
  std::vector<NavElementPtr>& active;
  const std::string& active_nav;
  const std::string& back_to_root;
  std::string out_prefix;

  helper::Status Level(const tree::TreeNode& node, config::MapString& map, config::List& list) {
    // The page's depth is counted as the slashes in its nav path. It stays fixed through the
    // recursion, and an active entry is appended only while `active` holds at most that many
    // entries.
    const size_t current_level =
        static_cast<size_t>(std::count(active_nav.begin(), active_nav.end(), '/'));
    for (size_t i = 0; i < node.Sub.size(); ++i) {
      const tree::TreeNode& sub = *node.Sub[i];
      if (sub.Hidden) continue;
      auto ignored = IgnoredForNav(sub);
      if (!ignored) return ignored.error();
      if (ignored.value()) continue;
      std::string el_path = sub.OutputPath;
      if (el_path.starts_with(out_prefix)) el_path.erase(0, out_prefix.size());

      auto el = std::make_shared<NavElement>();
      el->Active = OnTheWay(active_nav, el_path);
      el->Data = sub.Config.Data ? Value(sub.Config.Data) : Value();
      el->ColMap = sub.ColMap ? Value(sub.ColMap) : Value();
      el->This = config::ToValue(sub.Config.This);
      if (el->Active && active.size() <= current_level) active.push_back(el);
      if (sub.Config.This.Navname) el->Navname = *sub.Config.This.Navname;

      const auto& go_to = sub.Config.This.GoTo;
      if (!go_to) {
        el->GoTo = el_path + "/";
      } else if (go_to->starts_with("/")) {
        el->GoTo = *go_to;
      } else {
        el->GoTo = el_path + "/" + *go_to;
      }
      // Below the root, GoTo is made relative by prefixing the way back to the root and cleaning
      // the joined path. With an empty nav path or "/" it stays as computed above.
      if (!active_nav.empty() && active_nav != "/") {
        el->GoTo = helper::CleanPath(back_to_root + el->GoTo);
      }

      config::MapString sub_map;
      config::List sub_list;
      // Sub entries are built first, depth-first, so SubMap and SubSlice are complete before the
      // element is stored. Any failure below ends the whole build.
      if (auto below = Level(sub, sub_map, sub_list); !below) return below;
      el->SubMap = Value(std::move(sub_map));
      el->SubSlice = Value(std::move(sub_list));

      Value entry{tmpl::RecordPtr(el)};
      // The map is keyed by the last element of the output path. Two siblings with the same output
      // name leave only the later one in the map, while the list keeps both.
      map[std::string(LastElement(sub.OutputPath))] = entry;
      list.push_back(std::move(entry));
    }
    return {};
  }
};

}  // namespace

helper::Result<Navigation> buildNavigation(const tree::TreeNode& node) {
  Navigation nav;
  const std::string active_nav = node.CurrentNavPath();
  const std::string back_to_root = node.BackToRootPath();
  Builder b{nav.NavActive, active_nav, back_to_root, node.Run().OutputDir + "/"};
  if (auto built = b.Level(*node.root, nav.NavMap, nav.NavSlice); !built) return built.error();
  return nav;
}

}  // namespace quorvel::render
