// Collections read while the content tree is read, against a real server on 127.0.0.1.
#include "collections/collections.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "config/global_config.h"
#include "helper/path_clean.h"
#include "render/site.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace quorvel::collections {
namespace {

using quorvel::testing::HttpServer;
using tree::TreeNode;

// Whether `pattern` is found in `text`; says what the text was when it is not.
::testing::AssertionResult Matches(const std::string& text, const std::string& pattern) {
  // std::regex uses ECMAScript syntax here, so the patterns below escape parentheses, dots and
  // brackets; a match may lie anywhere in the text unless the pattern anchors itself with ^ or $.
  if (std::regex_search(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << text << "' does not match '" << pattern << "'";
}

// Routes of the test server by path; only /missing answers with a 404 status and an HTML body. The
// others hand out JSON shaped for the cases below: an object with entries, a top-level array,
// clashing or invalid member names, a non-object entry, and null or object values where entries
// are expected.
const char* kRoutes = R"({
  "/items": {"body": "{\"title\": \"T\", \"items\": [{\"slug\": \"a\", \"name\": \"A\"}, {\"slug\": \"b\", \"name\": \"B\"}, {\"slug\": \"c\", \"name\": \"C\"}]}"},
  "/array": {"body": "[{\"slug\": \"x\", \"n\": 1}, {\"slug\": \"y\", \"n\": 2}]"},
  "/shared": {"body": "{\"k\": 1}"},
  "/by/a": {"body": "{\"who\": \"a\"}"},
  "/by/b": {"body": "{\"who\": \"b\"}"},
  "/ctxkeys": {"body": "[{\"slug\": \"k\", \"AssetsPath\": \"remote\", \"This\": \"remote\"}]"},
  "/one": {"body": "[{\"slug\": \"only\"}]"},
  "/mixed": {"body": "{\"items\": [{\"slug\": \"a\"}, {\"slug\": \"b\"}, 5]}"},
  "/null-items": {"body": "{\"items\": null}"},
  "/object-items": {"body": "{\"items\": {\"slug\": \"a\"}}"},
  "/bad-names": {"body": "[{\"bad-name\": 1, \"slug\": \"z\"}]"},
  "/missing": {"status": 404, "type": "text/html", "body": "<html>gone</html>"}
})";

class CollectionsTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, so its request counts add up across tests; only the /shared
  // count is checked, and only one test asks for that path.
  static void SetUpTestSuite() { server = new HttpServer(kRoutes); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    config.Directories.Input = Top();
    config.Directories.Output = Top() + "/out";
  }

  // Writes `text` with "@" replaced by the server's address.
  void Write(const std::string& rel, std::string text) {
    // The search resumes at the start of the inserted address, so this relies on that address
    // holding no '@'.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, Url(""));
    }
    dir.Write(rel, text);
  }
  std::string Top() const { return helper::CleanPath(dir.path()); }
  std::string Content() const { return Top() + "/content"; }
  static std::string Url(const std::string& path) { return server->Url(path); }

  // Reads the content tree in a run of its own (site, collections).
  std::unique_ptr<TreeNode> Read() {
    auto root = ReadTree();
    // EXPECT rather than ASSERT: the failure is reported and the partly read tree is still
    // returned.
    EXPECT_TRUE(failure.ok()) << failure.error().message;
    return root;
  }

  // The line with which a failing collection ends the run (at ERROR, status 1), as the walk
  // answers it.
  std::string Failure() {
    ReadTree();
    // A Status that converts to true means the read succeeded; the placeholder text then fails
    // each Matches check, which shows it.
    if (failure) return "(no failure)";
    // The failure must carry the exit ending, the one that ends the run.
    EXPECT_EQ(failure.error().ending, base::Ending::kExit);
    return failure.error().message;
  }

  // Reads the content tree, leaving the walk's failure, if any, in `failure`.
  std::unique_ptr<TreeNode> ReadTree() {
    // A new Site for each read, with Install called on it, so a second ReadTree in one test starts
    // from a site of its own.
    site = std::make_unique<render::Site>(config);
    collections = &Install(*site);
    auto root = std::make_unique<TreeNode>();
    root->Run().InputDir = config.Directories.Input;
    root->Run().OutputDir = config.Directories.Output;
    root->Run().handleCollections = site->handleCollections;
    failure = root->ReadContentDir(Content(), Top() + "/out", "", config::DefaultPathConfig());
    return root;
  }

  static HttpServer* server;
  testing::TempDir dir;
  config::GlobalConfig config;
  std::unique_ptr<render::Site> site;
  Collections* collections = nullptr;
  helper::Status failure;
};
HttpServer* CollectionsTest::server = nullptr;

TEST_F(CollectionsTest, UrlSourceIsFetchedOncePerRun) {
  Write("content/a/config.yml", "This: {Collections: [{Name: shared, URL: '@/shared'}]}");
  Write("content/b/config.yml", "This: {Collections: [{Name: shared, URL: '@/shared'}]}");
  ::testing::internal::CaptureStderr();
  auto root = Read();
  // find and rfind give the same position only when the line occurs at most once.
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(root->Sub.size(), 2u);
  const TreeNode& a = *root->Sub[0];
  const TreeNode& b = *root->Sub[1];
  ASSERT_TRUE(a.ColMap && b.ColMap);
  EXPECT_EQ(a.ColMap->at("shared").Find("k")->AsDouble(), 1.0);
  // The same shared document in both directories, fetched once.
  EXPECT_EQ(a.ColMap->at("shared").map_ptr(), b.ColMap->at("shared").map_ptr());
  EXPECT_EQ(server->Count("/shared"), 1);
  // One cache hit: the second directory's lookup, served without a request.
  EXPECT_EQ(collections->colCache.at(Url("/shared")).hit, 1);
  EXPECT_EQ(log.find("reading collection from: URL " + Url("/shared")),
            log.rfind("reading collection from: URL " + Url("/shared")));
  // The collection is set under This in the sub-directories only, and without a NavTemplate it
  // makes no generated directories.
  EXPECT_FALSE(root->ColMap);  // no collection at the top
  EXPECT_TRUE(root->Sub[0]->Sub.empty());
}

TEST_F(CollectionsTest, UrlRenderedFromTheDirectorysData) {
  // Collections outside This are inherited: the sub-directory renders the URL again with its own
  // Data, so /by/a serves the top directory and /by/b the sub-directory.
  Write("content/config.yml",
        "Collections: [{Name: who, URL: '@/by/{{ Data.id }}'}]\n"
        "Data: {id: a}\n");
  Write("content/sub/config.yml", "Data: {id: b}");
  auto root = Read();
  EXPECT_EQ(root->ColMap->at("who").Find("who")->AsString(), "a");
  EXPECT_EQ(root->Sub[0]->ColMap->at("who").Find("who")->AsString(), "b");
}

TEST_F(CollectionsTest, EntriesBecomeGeneratedDirectories) {
  Write("content/config.yml",
        "Template: base.html\n"
        "Data: {site: S}\n"
        "This:\n"
        "  Collections:\n"
        "    - Name: list\n"
        "      URL: '@/items'\n"
        "      NavTemplate:\n"
        "        EntriesAttribute: items\n"
        "        GoTo: '/{{ slug }}/'\n"
        "        Navname: '{{ name }} of {{ Data.site }}'\n"
        "        Body: '# {{ name }}'\n"
        "        Template: '{% if slug == \"b\" %}b.html{% endif %}'\n"
        "        Hidden: true\n"
        "    - Name: arr\n"
        "      URL: '@/array'\n"
        "      NavTemplate: {GoTo: 'n/{{ slug }}', DataKey: entry}\n");
  auto root = Read();
  // Three entries come from the items list of /items, via EntriesAttribute, and two from the
  // top-level array of /array, in that order.
  ASSERT_EQ(root->Sub.size(), 5u);
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    const TreeNode& n = *root->Sub[i];
    // GoTo '/{{ slug }}/' loses its leading and trailing slashes: the input path is
    // content/<slug>.
    EXPECT_EQ(n.InputPath, Content() + "/" + names[i]);
    // Navname mixes the entry's own member with the declaring directory's Data.site.
    EXPECT_EQ(*n.Config.This.Navname, std::string(1, 'A' + i) + " of S");
    EXPECT_EQ(*n.Config.Index->InputString, std::string("# ") + char('A' + i));
    EXPECT_TRUE(n.Hidden);
    // Without a data key the entry's members are the page's Data, nothing inherited.
    EXPECT_EQ(n.Config.Data->size(), 2u);
    EXPECT_EQ(n.Config.Data->at("slug").AsString(), names[i]);
  }
  // An empty Template result falls back to the declaring directory's template.
  EXPECT_EQ(*root->Sub[0]->Config.Template, "base.html");
  EXPECT_EQ(*root->Sub[1]->Config.Template, "b.html");

  const TreeNode& x = *root->Sub[3];
  EXPECT_EQ(x.InputPath, Content() + "/n/x");
  // A slash in GoTo keeps its level in the input path but becomes a dash in the output name: n/x
  // gives out/n-x.
  EXPECT_EQ(x.OutputPath, Top() + "/out/n-x");
  // Hidden was set for list only.
  EXPECT_FALSE(x.Hidden);
  // With a data key: the inherited Data, and the entry under the key.
  EXPECT_EQ(x.Config.Data->at("site").AsString(), "S");
  EXPECT_EQ(x.Config.Data->at("entry").Find("n")->AsDouble(), 1.0);
  EXPECT_EQ(root->Sub[4]->InputPath, Content() + "/n/y");
  EXPECT_TRUE(root->ColMap->contains("list") && root->ColMap->contains("arr"));
}

TEST_F(CollectionsTest, CollectionContextWinsOverEntryMembers) {
  // AssetsPath in the NavTemplate texts resolves to this setting, not to the entry's member of the
  // same name.
  config.Assets.ToPath = "assets";
  Write("content/config.yml",
        "This:\n"
        "  Navname: Top\n"
        "  Collections: [{Name: c, URL: '@/ctxkeys', NavTemplate: {GoTo: '{{ slug }}', "
        "Navname: '{{ AssetsPath }}-{{ This.Navname }}', Body: '{{ a/b }}'}}]\n");
  // `a/b` is not a template text that parses: the Body message names the declaring directory.
  EXPECT_TRUE(Matches(
      Failure(), "invalid template string for NavTemplate.Body in '" + Content() + "' \\(Error: "));
  // The same config without the broken Body now reads; the entry's AssetsPath and This members,
  // both "remote", lose to the run's AssetsPath and the declaring directory's This.
  Write("content/config.yml",
        "This:\n"
        "  Navname: Top\n"
        "  Collections: [{Name: c, URL: '@/ctxkeys', NavTemplate: {GoTo: '{{ slug }}', "
        "Navname: '{{ AssetsPath }}-{{ This.Navname }}'}}]\n");
  auto root = Read();
  ASSERT_EQ(root->Sub.size(), 1u);
  EXPECT_EQ(*root->Sub[0]->Config.This.Navname, "assets-Top");
}

// Three sources over posts: one relative to the declaring directory, one given from the input
// directory as /content/posts, which names the same place here, and one filtered by a regular
// expression whose named groups become FilenameMatch members.
TEST_F(CollectionsTest, DirectorySource) {
  Write("content/config.yml",
        "This:\n"
        "  Collections:\n"
        "    - {Name: all, Directory: {Path: posts}}\n"
        "    - {Name: rev, Directory: {Path: /content/posts, ReverseOrder: true}}\n"
        "    - {Name: md, Directory: {Path: posts, MatchFilename: "
        "'^(?P<year>\\d+)-(?P<slug>\\w+)(x)?(\\.md)$'}}\n");
  Write("content/posts/2021-b.md", "---\nMeta: {Title: B}\n---\n*b*");
  Write("content/posts/2020-a.md", "a");
  Write("content/posts/notes.txt", "text");
  // A file in a sub-directory, left out of every list.
  Write("content/posts/sub/2022-c.md", "in a sub-directory");
  auto root = Read();
  auto titles = [&](const std::string& name) {
    std::string out;
    for (const auto& page : root->ColMap->at(name).AsList()) out += page.Find("Body")->AsString();
    return out;
  };
  // Sorted by file name, 2020-a.md first. Every body is rendered as Markdown, notes.txt too, and
  // the front matter of 2021-b.md is not part of its body.
  EXPECT_EQ(titles("all"), "<p>a</p>\n<p><em>b</em></p>\n<p>text</p>\n");
  EXPECT_EQ(titles("rev"), "<p>text</p>\n<p><em>b</em></p>\n<p>a</p>\n");
  const auto& md = root->ColMap->at("md").AsList();
  // Only the two .md names match, so notes.txt is missing here and md[1] is 2021-b.md.
  ASSERT_EQ(md.size(), 2u);
  const auto& match = *md[1].Find("FilenameMatch");
  EXPECT_EQ(match.Find("year")->AsString(), "2021");
  EXPECT_EQ(match.Find("slug")->AsString(), "b");
  EXPECT_EQ(match.Find("")->AsString(), ".md");  // unnamed groups, the last one wins
  // The front matter's Meta is kept as a record.
  EXPECT_EQ(md[1].Find("Meta")->AsRecord().Field("Title").AsString(), "B");
}

// Every failure is answered as the line that ends the run with status 1.
TEST_F(CollectionsTest, FailureMessages) {
  // Each element below is written as the only collection of the top directory, which is then read
  // anew; messages are regular expressions, with the server address left as .*.
  const std::string in = Content();
  const std::string nav = "NavTemplate: {GoTo: '{{ slug }}'}";
  struct Case {
    std::string collection;  // one element of This.Collections
    std::string message;     // a regular expression
  };
  // An empty Name or URL counts as missing, and a 404 is reported with its code and status line.
  // Entries under the attribute must be a list, not null, an object or absent. An array document
  // given an EntriesAttribute has no entries, nor has an object without one, nor a directory
  // source with a NavTemplate. Entry index 2 of /mixed is the number 5.
  const Case cases[] = {
      {"{URL: '@/items'}", "missing Name in collection config in '" + in + "'"},
      {"{Name: ''}", "missing Name in collection config in '" + in + "'"},
      {"{Name: n}", "missing URL and Directory in collection config in '" + in + "'"},
      {"{Name: n, URL: ''}", "missing URL and Directory in collection config in '" + in + "'"},
      {"{Name: n, URL: '{% if %}'}",
       "invalid template string for Collection Element.URL in '" + in + "' \\(Error: "},
      {"{Name: n, URL: '@/missing'}", "bad status '404 - 404 Not Found' from url '"},
      {"{Name: n, Directory: {Path: nope}}",
       "could not read directory '" + in + "/nope' \\(Error: "},
      {"{Name: n, Directory: {Path: /content, MatchFilename: '('}}",
       "could not compile regex for MatchFilename '\\(' in '" + in + "' \\(Error: "},
      {"{Name: n, URL: '@/null-items', NavTemplate: {EntriesAttribute: items}}",
       "invalid json data in \\[items\\] from 'URL .*/null-items' for entries"},
      {"{Name: n, URL: '@/object-items', NavTemplate: {EntriesAttribute: items}}",
       "invalid json data in \\[items\\] from 'URL .*/object-items' for entries"},
      {"{Name: n, URL: '@/items', NavTemplate: {EntriesAttribute: nothere}}",
       "invalid json data in \\[nothere\\] from 'URL .*/items' for entries"},
      {"{Name: n, URL: '@/array', NavTemplate: {EntriesAttribute: items}}",
       "invalid json data from 'URL .*/array', need array of objects for entries or object "
       "with configured NavTemplate.EntriesAttribute"},
      {"{Name: n, URL: '@/items', " + nav + "}", "invalid json data from 'URL .*/items', need"},
      {"{Name: n, Directory: {Path: /content}, " + nav + "}",
       "invalid json data from 'DIR " + in + "', need"},
      {"{Name: n, URL: '@/mixed', NavTemplate: {EntriesAttribute: items, GoTo: '{{ slug }}'}}",
       "no json object for entry index 2 from 'URL .*/mixed'"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: '/'}}",
       "missing NavTemplate.GoTo in collection config in '" + in + "'"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: ''}}",
       "missing NavTemplate.GoTo in collection config in '" + in + "'"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: './'}}",
       "invalid config '.' for NavTemplate.GoTo in collection config in '" + in + "'"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: '../{{ slug }}'}}",
       "going back via .. in NavTemplate.GoTo forbidden in collection config in '" + in +
           "': \\.\\./x"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: 'a/../../{{ slug }}'}}",
       "going back via .. in NavTemplate.GoTo forbidden .*: \\.\\./x"},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: 'x..{{ slug }}'}}",
       "going back via .. in NavTemplate.GoTo forbidden .*: x\\.\\.x"},
      {"{Name: n, URL: '@/bad-names', " + nav + "}",
       "invalid template string for NavTemplate.GoTo in '" + in + "' \\(Error: "},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: x, Template: '{% bad %}'}}",
       "invalid template string for NavTemplate.Template in '" + in + "' \\(Error: "},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: x, DataKey: '{% bad %}'}}",
       "invalid template string for NavTemplate.DataKey in '" + in + "' \\(Error: "},
      {"{Name: n, URL: '@/array', NavTemplate: {GoTo: x, Navname: '{% bad %}'}}",
       "invalid template string for NavTemplate.Navname in '" + in + "' \\(Error: "},
      // No page is rendering while the tree is read: fnRender fails the text it is in.
      {"{Name: n, URL: \"{{ fnRender('t.html', 'sub', Data) }}@/array\"}",
       "invalid template string for Collection Element.URL in '" + in +
           "' \\(Error: .*fnRender can only be called while a page is rendered"},
  };
  // GoTo is checked after rendering: '/' and '' leave nothing and './' leaves '.'. Any '..' is
  // refused, shown in its rendered and cleaned form, so a/../../x is shown as ../x, and x..x is
  // refused too although it names no parent.
  for (const auto& c : cases) {
    Write("content/config.yml", "This: {Collections: [" + c.collection + "]}");
    // For /bad-names, an entry member named bad-name makes even the plain GoTo text fail as a
    // template; Template, DataKey and Navname texts are each reported under their own name.
    EXPECT_TRUE(Matches(Failure(), c.message)) << c.collection;
  }
}

// The top-level collection is inherited by each generated directory, so "only" fetches /one again
// and the loop is reported at only/only.
TEST_F(CollectionsTest, RequestLoops) {
  // Inherited by the generated directories, which fetch the same URL again and again.
  Write("content/config.yml",
        "Collections: [{Name: n, URL: '@/one', NavTemplate: {GoTo: '{{ slug }}', Navname: "
        "'{{ slug }}'}}]");
  EXPECT_TRUE(Matches(Failure(), "^collection request loop detected for in '" + Content() +
                                     "/only/only' for : URL .*/one$"));

  // Three siblings with one single-entry collection: the third repeats the last name.
  dir.Write("content/config.yml", "");
  // The config above is written with dir.Write directly, as its text has no '@'; the empty file
  // also takes away the top-level collection of the first part.
  for (const char* sibling : {"a", "b", "c"}) {
    Write(std::string("content/") + sibling + "/config.yml",
          "This: {Collections: [{Name: n, URL: '@/one?siblings', NavTemplate: {GoTo: '{{ slug "
          "}}'}}]}");
  }
  // Anchored with ^: the message starts with the loop line and names the third sibling, c.
  EXPECT_TRUE(Matches(Failure(),
                      "^collection request loop detected for in '" + Content() + "/c' for : URL "));
}

}  // namespace
}  // namespace quorvel::collections
