// fnRequest and fnRender called as a template calls them.
#include "collections/functions.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "collections/collections.h"
#include "config/global_config.h"
#include "helper/path_clean.h"
#include "render/site.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace quorvel::collections {
namespace {

using tmpl::Value;

// A run in `top`: its site and its content tree read from `top`.
struct TestRun {
  // Sets the run's input and output directories before reading the content tree, so the root node
  // and the site both point at top and top/out.
  explicit TestRun(const std::string& top) : site(Config(top)) {
    node.Run().InputDir = top;
    node.Run().OutputDir = top + "/out";
    EXPECT_TRUE(node.ReadContentDir(top, top + "/out", "", config::DefaultPathConfig()).ok());
  }
  // A global config whose input and output directories match the ones TestRun gives its node.
  static config::GlobalConfig Config(const std::string& top) {
    config::GlobalConfig c;
    c.Directories.Input = top;
    c.Directories.Output = top + "/out";
    return c;
  }
  // Declared before node, so the site is built before the tree is read.
  render::Site site;
  tree::TreeNode node;
};

// Two calls with the same URL cause one server hit and share one parsed list, so the second call
// is answered without a new fetch. A null node is accepted here, unlike RenderFn.
TEST(TemplateFunctions, RequestFetchesOncePerUrl) {
  quorvel::testing::HttpServer server(R"({"/doc": {"body": "[{\"a\": 1}]"}})");
  std::vector<Value> args = {Value(server.Url("/doc")), Value("ignored")};
  render::Site site{config::GlobalConfig{}};
  auto first = RequestFn(site, nullptr, args);
  auto second = RequestFn(site, nullptr, args);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value().AsList()[0].Find("a")->AsDouble(), 1.0);
  // The same list pointer shows that the second result shares the first one's data rather than a
  // new parse.
  EXPECT_EQ(first.value().list_ptr(), second.value().list_ptr());
  EXPECT_EQ(server.Count("/doc"), 1);
}

TEST(TemplateFunctions, RenderAppendsHiddenPages) {
  testing::TempDir dir;
  const std::string top = helper::CleanPath(dir.path());
  TestRun run(top);
  tree::TreeNode& node = run.node;
  // Shadows the library function, so every call below passes the site and the root node as the
  // page being rendered; the qualified name reaches the real function.
  const auto RenderFn = [&](std::span<const Value> args) {
    return collections::RenderFn(run.site, &node, args);
  };
  // The calling page's Data; the keyed call below shows it merged into a new page's Data.
  node.Config.Data = std::make_shared<const tmpl::Map>(tmpl::Map{{"site", Value("S")}});

  const Value object(tmpl::Map{{"k", Value("v")}});
  std::vector<Value> three = {Value("t.html"), Value("sub"), object};
  auto outside = collections::RenderFn(run.site, nullptr, three);
  ASSERT_FALSE(outside);  // no page is being rendered
  EXPECT_EQ(outside.error().message, "fnRender can only be called while a page is rendered");

  // Two arguments are too few; "../up" and "a/../../up" both lead above the calling page's
  // directory once cleaned.
  for (const auto& args : std::vector<std::vector<Value>>{
           {Value("t.html"), Value("sub")},
           {Value("t.html"), Value("../up"), object},
           {Value("t.html"), Value("a/../../up"), object},
       }) {
    EXPECT_FALSE(RenderFn(args)) << args.size();
  }
  // A failed call adds no page.
  EXPECT_TRUE(node.Sub.empty());

  auto plain = RenderFn(three);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain.value().IsNull());  // writes nothing into the page
  // The fourth and fifth arguments put the object under the key "entry" in a Data merged with the
  // caller's, and give the page "*body*" as its index text.
  std::vector<Value> five = {Value("t.html"), Value("keyed"),  object,
                             Value("entry"),  Value("*body*"), Value("ignored")};
  ASSERT_TRUE(RenderFn(five));
  // A scalar as data gives the page no Data, or an empty one.
  std::vector<Value> scalar = {Value("t.html"), Value("scalar"), Value(5)};
  ASSERT_TRUE(RenderFn(scalar));

  // Pages are appended in call order: sub, keyed, scalar.
  ASSERT_EQ(node.Sub.size(), 3u);
  const tree::TreeNode& sub = *node.Sub[0];
  EXPECT_TRUE(sub.Hidden);
  EXPECT_EQ(*sub.Config.Template, "t.html");
  EXPECT_EQ(sub.InputPath, top + "/sub");
  // Without a key, the object alone becomes Data; the caller's site entry is not merged in.
  EXPECT_EQ(*sub.Config.Data, (tmpl::Map{{"k", Value("v")}}));
  EXPECT_EQ(*sub.Config.Index->InputString, "");
  const tree::TreeNode& keyed = *node.Sub[1];
  EXPECT_EQ(*keyed.Config.Data, (tmpl::Map{{"entry", object}, {"site", Value("S")}}));
  EXPECT_EQ(*keyed.Config.Index->InputString, "*body*");
  EXPECT_TRUE(!node.Sub[2]->Config.Data || node.Sub[2]->Config.Data->empty());
}

// A page that would take the calling page's directory, or a directory another page has,
// fails the calling template and adds nothing.
TEST(TemplateFunctions, RenderRefusesSharedDirectories) {
  testing::TempDir dir;
  const std::string top = helper::CleanPath(dir.path());
  // A README makes real a content directory of its own, for the name clashes below.
  dir.Write("real/README.md", "r");
  TestRun run(top);
  tree::TreeNode& node = run.node;
  const auto RenderFn = [&](std::span<const Value> args) {
    return collections::RenderFn(run.site, &node, args);
  };
  // A first page in "once" that the "Once" case collides with.
  ASSERT_TRUE(RenderFn(std::vector<Value>{Value("t.html"), Value("once"), Value()}));

  const std::string origin = "fnRender in '" + top + "'";
  struct Case {
    std::string sub_dir;
    std::string error;
  };
  // Names that clean to nothing, or whose characters all drop out, leave no output directory name.
  // Output names compare without letter case, so "Once" and "REAL" land on taken directories.
  // "real/" matches the content directory's name outright, and a NUL is refused.
  const Case cases[] = {
      {"", "'' of " + origin + " gives an empty output directory name"},
      {".", "'.' of " + origin + " gives an empty output directory name"},
      {"./", "'./' of " + origin + " gives an empty output directory name"},
      {"/", "'/' of " + origin + " gives an empty output directory name"},
      {"!!!", "'!!!' of " + origin + " gives an empty output directory name"},
      {"Once", "'Once' of " + origin + " writes into '" + top +
                   "/out/once', the output directory of 'once' of " + origin},
      {"real/",
       "'real/' of " + origin + " has the name of the content directory '" + top + "/real'"},
      {"REAL", "'REAL' of " + origin + " writes into '" + top +
                   "/out/real', the output directory of content directory '" + top + "/real'"},
      {std::string("x\0y", 3), "'x\\0y' of " + origin + ": the name holds a NUL character"},
  };
  for (const auto& c : cases) {
    auto result = RenderFn(std::vector<Value>{Value("t.html"), Value(c.sub_dir), Value()});
    ASSERT_FALSE(result) << c.sub_dir;
    EXPECT_EQ(result.error().sender, "fnRender");
    EXPECT_EQ(result.error().message, c.error);
  }
  // Only the content directory real and the page once exist; no refused case added a page.
  EXPECT_EQ(node.Sub.size(), 2u);  // real and once
}

// What ends the run from inside a template function is answered as the run's last line, not
// as an error of the template: a failing fetch, a failing collection of a new directory.
TEST(TemplateFunctions, FailuresOfTheRunPassThrough) {
  quorvel::testing::HttpServer server(
      R"({"/gone": {"status": 404, "type": "text/html", "body": "gone"}})");
  testing::TempDir dir;
  const std::string top = helper::CleanPath(dir.path());
  TestRun run(top);
  // The site's collection handler is handed to the run, so that a directory added by RenderFn has
  // its collections handled, and a failure there surfaces.
  Install(run.site);
  run.node.Run().handleCollections = run.site.handleCollections;

  auto fetched = RequestFn(run.site, nullptr, std::vector<Value>{Value(server.Url("/gone"))});
  ASSERT_FALSE(fetched);
  // kExit marks the failure as ending the run, not as an error of the calling template.
  EXPECT_EQ(fetched.error().ending, base::Ending::kExit);
  EXPECT_EQ(fetched.error().message,
            "bad status '404 - 404 Not Found' from url '" + server.Url("/gone") + "'");

  // The collection has a URL but no Name, so handling it in the new sub directory fails with that
  // config error and ends the run.
  config::CollectionConfig nameless;
  nameless.URL = server.Url("/gone");
  run.node.Config.Collections = {nameless};  // inherited by the new directory
  auto rendered =
      RenderFn(run.site, &run.node, std::vector<Value>{Value("t.html"), Value("sub"), Value()});
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error().ending, base::Ending::kExit);
  EXPECT_EQ(rendered.error().message, "missing Name in collection config in '" + top + "/sub'");
}

}  // namespace
}  // namespace quorvel::collections
