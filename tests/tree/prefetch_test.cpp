// The config.yml files of a tree are read on worker threads ahead of the walk; the walk
// must still see, log and report everything in its own order.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "config/dump.h"
#include "config/path_config.h"
#include "config/records.h"
#include "logger/logger.h"
#include "tests/support/temp_dir.h"
#include "tree/config_prefetch.h"
#include "tree/tree_node.h"

namespace quorvel::tree {
namespace {

using testing::TempDir;

// What a load gave, in one comparable text.
std::string Describe(const ConfigFile& file) {
  if (!file.exists) return "missing";
  if (!file.read) return "read error: " + file.read.error().message;
  if (!file.decode) return "decode error: " + file.decode.error().message;
  return config::Dump(config::ToValue(file.config));
}

// Every kind of config.yml a directory can have, spread over nested batches as a walk
// pushes them: the pool hands out exactly what a load on the walk's thread gives, with no
// worker, one or several, whichever thread gets to a file first.
TEST(ConfigPrefetchTest, GivesWhatALoadGives) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 60; ++i) {
    const std::string sub = dir.path() + "/d" + std::to_string(i);
    const std::string file = sub + "/config.yml";
    switch (i % 6) {
      case 0:
        dir.Write(
            "d" + std::to_string(i) + "/config.yml",
            "This: {Navname: n" + std::to_string(i) + "}\nData: {i: " + std::to_string(i) + "}\n");
        break;
      case 1:
        mkdir(sub.c_str(), 0755);
        break;  // no config.yml
      case 2:
        dir.Write("d" + std::to_string(i) + "/config.yml", "Data: [1, 2\n");
        break;
      case 3:
        dir.Write("d" + std::to_string(i) + "/config.yml", "Imaging: {Width: wide}\n");
        break;
      case 4:
        mkdir(sub.c_str(), 0755);
        mkdir(file.c_str(), 0755);
        break;  // a sub-directory
      case 5:
        mkdir(sub.c_str(), 0755);
        symlink("config.yml", file.c_str());
        break;  // unreadable
    }
    paths.push_back(file);
  }
  std::vector<std::string> want;
  for (const auto& path : paths) want.push_back(Describe(LoadConfigFile(path)));

  for (unsigned workers : {0u, 1u, 4u}) {
    ConfigPrefetch prefetch(workers);
    // Two levels: the walk takes the first file of the outer batch, then a whole inner one.
    const auto outer = prefetch.Push({paths.begin(), paths.begin() + 30});
    EXPECT_EQ(Describe(prefetch.Take(outer, 0)), want[0]);
    const auto inner = prefetch.Push({paths.begin() + 30, paths.end()});
    for (size_t i = 30; i < paths.size(); ++i) {
      EXPECT_EQ(Describe(prefetch.Take(inner, i - 30)), want[i]) << workers << " " << paths[i];
    }
    for (size_t i = 1; i < 20; ++i) {
      EXPECT_EQ(Describe(prefetch.Take(outer, i)), want[i]) << workers << " " << paths[i];
    }
    // The rest is never taken: the pool stops without waiting for it.
  }
  EXPECT_EQ(want[1], "missing");
  EXPECT_EQ(want[4], "missing");
  EXPECT_NE(want[2].find("decode error: yaml-cpp: error at line"), std::string::npos) << want[2];
  EXPECT_NE(want[5].find("read error: open "), std::string::npos) << want[5];
}

// A tree of many directories, each with its own config.yml, read several times: every node
// has the values of its own file merged over its parent's.
TEST(ConfigPrefetchTest, ManyDirectories) {
  TempDir dir;
  dir.Write("config.yml", "Data: {site: s}\n");
  for (int s = 0; s < 8; ++s) {
    const std::string section = "s" + std::to_string(s);
    dir.Write(section + "/config.yml",
              "This: {Navname: " + section + "}\nData: {sec: " + section + "}\n");
    for (int p = 0; p < 12; ++p) {
      const std::string page = section + "/p" + std::to_string(p);
      if (p % 5 == 4) {
        dir.Write(page + "/index.md", "x");  // no config.yml: inherits, navname from the name
      } else {
        dir.Write(page + "/config.yml",
                  "This: {Navname: " + page + "}\nData: {page: " + std::to_string(p) + "}\n");
      }
    }
  }
  for (int round = 0; round < 3; ++round) {
    TreeNode root;
    EXPECT_TRUE(root.ReadContentDir(dir.path(), "out", "", config::DefaultPathConfig()).ok());
    ASSERT_EQ(root.Sub.size(), 8u);
    for (int s = 0; s < 8; ++s) {
      const TreeNode& section = *root.Sub[s];
      const std::string name = section.InputPath.substr(dir.path().size() + 1);
      EXPECT_EQ(section.Config.This.Navname, name);
      ASSERT_EQ(section.Sub.size(), 12u) << name;
      for (const auto& page : section.Sub) {
        const std::string rel = page->InputPath.substr(dir.path().size() + 1);
        const std::string number = rel.substr(rel.find("/p") + 2);
        const bool own = std::stoi(number) % 5 != 4;
        EXPECT_EQ(page->Config.This.Navname, own ? rel : "p" + number);
        ASSERT_TRUE(page->Config.Data) << rel;
        const auto& data = *page->Config.Data;
        EXPECT_EQ(data.at("site").ToString(), "s");
        EXPECT_EQ(data.at("sec").ToString(), name) << rel;
        EXPECT_EQ(data.count("page"), own ? 1u : 0u) << rel;
        if (own) {
          EXPECT_EQ(data.at("page").ToString(), number) << rel;
        }
      }
    }
  }
}

// The walk answers the first bad config.yml in walk order, even when workers have read
// later bad ones long before: here 40 bad siblings come after a deep bad file.
TEST(ConfigPrefetchTest, FirstBadFileInWalkOrderIsAnswered) {
  TempDir dir;
  dir.Write("a/config.yml", "Template: ok\n");
  dir.Write("a/b/config.yml", "Template: ok\n");
  dir.Write("a/b/c/config.yml", "Data: [1, 2\n");
  for (int i = 0; i < 40; ++i) dir.Write(fmt::format("z{}/config.yml", i), "Data: 5\n");
  const auto first_error = [&] {
    const helper::Status read =
        TreeNode().ReadContentDir(dir.path(), "out", "", config::DefaultPathConfig());
    return read ? std::string("no error") : read.error().message;
  };
  EXPECT_TRUE(first_error().starts_with("could not parse YAML file '" + dir.path() +
                                        "/a/b/c/config.yml' (Error: yaml-cpp: error at line"))
      << first_error();

  // A sibling before the nested directory wins over the nested one, read errors alike.
  ASSERT_EQ(mkdir((dir.path() + "/a/0").c_str(), 0755), 0);
  ASSERT_EQ(symlink("config.yml", (dir.path() + "/a/0/config.yml").c_str()), 0);
  EXPECT_TRUE(first_error().starts_with("could not read file '" + dir.path() +
                                        "/a/0/config.yml' (Error: open "))
      << first_error();
}

// Log lines come from the walk alone, in walk order: each directory's lines before the next
// directory's, also when its file was read by a worker.
TEST(ConfigPrefetchTest, DebugLinesInWalkOrder) {
  TempDir dir;
  const std::vector<std::string> rel = {"a", "a/x", "a/y", "b", "c", "c/z"};
  for (const auto& r : rel) {
    if (r == "c") {
      dir.Write(r + "/page.md", "x");
    } else {
      dir.Write(r + "/config.yml", "This: {Navname: '" + r + "'}\n");
    }
  }
  logger::SetLogLevel("debug");
  ::testing::internal::CaptureStderr();
  TreeNode root;
  EXPECT_TRUE(root.ReadContentDir(dir.path(), "out", "", config::DefaultPathConfig()).ok());
  const std::string log = ::testing::internal::GetCapturedStderr();
  logger::SetLogLevel("notice");

  std::vector<std::string> got;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* marker :
         {"reading input directory: ", "reading config...", "no config.yml found",
          "merging config with upper config", "Navname: (string)"}) {
      const auto at = line.find(marker);
      if (at != std::string::npos) got.push_back(line.substr(at));
    }
  }
  std::vector<std::string> want = {"reading input directory: " + dir.path(), "no config.yml found"};
  for (const auto& r : rel) {
    want.push_back("reading input directory: " + dir.path() + "/" + r);
    if (r == "c") {
      want.push_back("no config.yml found");
      continue;
    }
    want.push_back("reading config...");
    want.push_back("merging config with upper config");
    want.push_back("Navname: (string) (len=" + std::to_string(r.size()) + ") \"" + r + "\",");
  }
  for (auto& g : got) {
    if (g.starts_with("no config.yml found")) g = "no config.yml found";
  }
  EXPECT_EQ(got, want) << log;
}

}  // namespace
}  // namespace quorvel::tree
