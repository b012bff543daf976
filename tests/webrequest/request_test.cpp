// Get and GetJSON against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "logger/logger.h"
#include "progress/progress.h"
#include "tests/support/http_server.h"
#include "webrequest/json_decode.h"
#include "webrequest/webrequest.h"

namespace quorvel::webrequest {
namespace {

using quorvel::testing::HttpServer;

// The fetches of one run, shared by the tests of this file.
Cache run;

// Route table for HttpServer. /obj sets no type, and GetLogsCountsAndFollowsRedirects reads
// application/json back from it. /announces declares a length of 3,000,000,000 bytes; /silent
// waits 4 seconds before answering.
const char* kRoutes = R"({
  "/obj": {"body": "{\"a\": 1}"},
  "/list": {"body": "[{\"n\": \"x\"}, {\"n\": 1}]", "type": "application/json; charset=utf-8"},
  "/ld": {"body": "{}", "type": "application/ld+json"},
  "/plain": {"body": "{}", "type": "text/plain"},
  "/caps": {"body": "{}", "type": "Application/JSON"},
  "/untyped": {"body": "{}", "type": ""},
  "/number": {"body": "5"},
  "/broken": {"body": "{\"a\": [1, 2"},
  "/missing": {"status": 404, "type": "text/html", "body": "<html>gone</html>"},
  "/teapot": {"status": 418, "reason": "Short and stout", "body": "{}"},
  "/moved": {"status": 301, "redirect": "/obj"},
  "/loop": {"redirect": "/loop"},
  "/to-file": {"redirect": "file:///etc/passwd"},
  "/truncated": {"body": "{\"a\": \"0123456789\"}", "truncate": 5},
  "/slow": {"body": "{\"slow\": true}", "chunk_delay": 0.05},
  "/silent": {"body": "{}", "delay": 4},
  "/once": {"body": "{\"once\": 1}"},
  "/fails": {"status": 500, "body": "{}"},
  "/endless": {"body": "[", "endless": "  "},
  "/announces": {"body": "{}", "length": 3000000000},
  "/exact": {"body": "{\"a\": \"0123456789\"}"}
})";

class WebRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new HttpServer(kRoutes); }
  static void TearDownTestSuite() {
    delete server;
    // Reset so that no later use can reach the deleted server.
    server = nullptr;
  }
  static std::string Url(const std::string& path) { return server->Url(path); }
  static HttpServer* server;
};
HttpServer* WebRequest::server = nullptr;

TEST_F(WebRequest, GetLogsCountsAndFollowsRedirects) {
  // Counters are read first because other tests have already moved them; only the change is
  // checked.
  const int done = progress::OverallDone(), total = progress::OverallTotal();
  ::testing::internal::CaptureStderr();
  auto r = Get(Url("/moved"), kMiB);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r.value().StatusCode, 200);
  EXPECT_EQ(r.value().Status, "200 OK");
  EXPECT_EQ(r.value().Body, "{\"a\": 1}");
  // The header name is matched regardless of case.
  EXPECT_EQ(r.value().Header("content-TYPE"), "application/json");
  // The log names the URL as asked, /moved, not the /obj it redirected to.
  EXPECT_NE(log.find("requesting url via GET " + Url("/moved")), std::string::npos) << log;
  EXPECT_EQ(progress::OverallTotal(), total + 1);
  EXPECT_EQ(progress::OverallDone(), done + 1);

  // An error status is a response; a failed request is counted as done too.
  auto missing = Get(Url("/missing"), kMiB);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing.value().Status, "404 Not Found");
  EXPECT_FALSE(Get("http://127.0.0.1:1/nothing-listens", kMiB));
  // Three calls (redirect, 404, refused connection) each add one to both total and done, so a
  // failed connection is still marked done.
  EXPECT_EQ(progress::OverallDone(), done + 3);
  EXPECT_EQ(progress::OverallTotal(), total + 3);
}

TEST_F(WebRequest, GetRefusesWhatIsNotHttp) {
  for (const std::string& url : {Url("/loop"), Url("/to-file"), std::string("file:///etc/passwd"),
                                 std::string("ftp://127.0.0.1/x"), std::string("not a url"),
                                 Url("/obj") + std::string(1, '\0') + "x"}) {
    auto r = Get(url, kMiB);
    EXPECT_FALSE(r) << url;
  }
  EXPECT_NE(Get(Url("/loop"), kMiB).error().message.find("redirect"), std::string::npos);
  // Each Get of /loop makes 11 requests, the first plus 10 redirects, before giving up; the loop
  // above and the line before each made one such Get.
  EXPECT_EQ(server->Count("/loop"), 2 * 11);  // the first request and 10 redirects, twice
}

TEST_F(WebRequest, GetJSONDocumentsAndContentTypes) {
  auto obj = GetJSON(run, Url("/obj"));
  ASSERT_TRUE(obj) << obj.error().message;
  EXPECT_EQ(obj.value().Find("a")->AsDouble(), 1.0);

  auto list = GetJSON(run, Url("/list"));
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list.value().AsList().size(), 2u);
  // The second element's "n" is 1 in the body and comes back as a double.
  EXPECT_TRUE(list.value().AsList()[1].Find("n")->IsDouble());

  EXPECT_TRUE(GetJSON(run, Url("/ld")));
  // /slow waits 0.05 s between chunks; data keeps arriving, so the stall timeout does not end it.
  EXPECT_TRUE(GetJSON(run, Url("/slow")));  // slow, but sending: waited for
}

TEST_F(WebRequest, GetJSONFailureMessages) {
  struct Case {
    std::string path;
    std::string message;  // "@" stands for the URL
  };
  // The content type is compared with case and must be present: "Application/JSON" and an empty
  // type are refused. A bad status is reported as "code - status line".
  const Case cases[] = {
      {"/plain", "is not json 'text/plain' from url '@'"},
      {"/caps", "is not json 'Application/JSON' from url '@'"},
      {"/untyped", "is not json '' from url '@'"},
      {"/number", "could not read json from '@': invalid type"},
      {"/broken", "could not read json from '@': invalid type"},
      {"/missing", "bad status '404 - 404 Not Found' from url '@'"},
      {"/teapot", "bad status '418 - 418 Short and stout' from url '@'"},
  };
  for (const auto& c : cases) {
    const std::string url = Url(c.path);
    auto r = GetJSON(run, url);
    ASSERT_FALSE(r) << c.path;
    std::string want = c.message;
    // Replaces the single "@" with the actual URL, which carries the test server's port.
    want.replace(want.find('@'), 1, url);
    EXPECT_EQ(r.error().message, want);
  }

  const std::string refused = "http://127.0.0.1:1/x";
  // Only the prefix is checked for the refused connection and the truncated body; the truncated
  // route fails while reading the body, not while decoding JSON.
  EXPECT_TRUE(GetJSON(run, refused)
                  .error()
                  .message.starts_with("could not get url '" + refused + "' (Error: "));
  const std::string truncated = Url("/truncated");
  EXPECT_TRUE(GetJSON(run, truncated)
                  .error()
                  .message.starts_with("could not read body from url '" + truncated + "' (Error: "))
      << GetJSON(run, truncated).error().message;
}

// A body beyond the cap stops the transfer, whether it streams without end or its length
// is announced; a body of exactly the cap is fine.
TEST_F(WebRequest, BodiesAreCapped) {
  // The body is 19 bytes: a cap of 19 passes, a cap of 18 fails, and the message names the cap,
  // not the body size.
  const std::string exact_body = "{\"a\": \"0123456789\"}";
  EXPECT_TRUE(Get(Url("/exact"), exact_body.size()));
  auto over = Get(Url("/exact"), exact_body.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "the response body is larger than the limit of 18 bytes");

  SetLimits({.json_bytes = kMiB, .image_bytes = kMiB});
  const auto start = std::chrono::steady_clock::now();
  // /endless never ends and /announces only declares an oversized length; both must fail with the
  // 1 MiB cap message.
  for (const char* path : {"/endless", "/announces"}) {
    auto r = GetJSON(run, Url(path));
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message, "could not get url '" + Url(path) +
                                     "' (Error: the response body is larger than the limit of "
                                     "1 MiB)");
  }
  // Limits are restored before the timing check. The 10-second bound shows that neither body was
  // read until some other timeout ended it.
  SetLimits(Limits{});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(WebRequest, DecodedSizeIsBounded) {
  // 300,000 numbers in 600 kB: within a 1 MiB body, but 12 MB once decoded.
  std::string body = "{\"n\": [0";
  for (int i = 1; i < 300000; ++i) body += ",0";
  body += "]}";
  auto fits = DecodeDocument(body, 13 * kMiB);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(fits.value().Find("n")->AsList().size(), 300000u);
  auto too_large = DecodeDocument(body, 8 * kMiB);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message,
            "document too large: its values would take more than 8 MiB of memory");

  std::string quoted = body;
  // Puts a backslash before each quote so the body can sit inside a JSON string. After an insert
  // at k, the quote moves to k+1, so the search resumes at k+2.
  for (size_t at = quoted.find('"'); at != std::string::npos; at = quoted.find('"', at + 2)) {
    quoted.insert(at, "\\");
  }
  HttpServer big(R"({"/big.json": {"body": ")" + quoted + R"("}})");
  SetLimits({.json_bytes = kMiB, .image_bytes = kMiB});
  // The 600 kB body passes the 1 MiB transfer cap, but decoding is refused with an 8 MiB memory
  // message.
  auto r = GetJSON(run, big.Url("/big.json"));
  SetLimits(Limits{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "could not read json from '" + big.Url("/big.json") +
                                   "': document too large: its values would take more than "
                                   "8 MiB of memory");
}

TEST_F(WebRequest, GetJSONLogsTheBodyBeforeJudgingTheStatus) {
  // At debug level the body is logged. Finding the 404 page in the log shows it is logged before
  // the status rejects it. The level is set back to notice afterwards.
  logger::SetLogLevel("debug");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(GetJSON(run, Url("/missing")));
  std::string log = ::testing::internal::GetCapturedStderr();
  logger::SetLogLevel("notice");
  EXPECT_NE(log.find("output from url '" + Url("/missing") + "':\n<html>gone</html>"),
            std::string::npos)
      << log;
}

TEST_F(WebRequest, GetJSONFetchesEachUrlOnce) {
  auto first = GetJSON(run, Url("/once"));
  auto second = GetJSON(run, Url("/once"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(server->Count("/once"), 1);
  // The cached document is shared, not copied.
  EXPECT_EQ(first.value().map_ptr().get(), second.value().map_ptr().get());
  // The cache key is the URL text as given.
  EXPECT_TRUE(GetJSON(run, Url("/once?")));
  // "/once?" is a new cache key, and the server counts it under /once, giving 2.
  EXPECT_EQ(server->Count("/once"), 2);
  // Another run fetches again.
  Cache next_run;
  EXPECT_TRUE(GetJSON(next_run, Url("/once")));
  EXPECT_EQ(server->Count("/once"), 3);

  // A failure leaves no entry: the next call asks again.
  EXPECT_FALSE(GetJSON(run, Url("/fails")));
  EXPECT_FALSE(GetJSON(run, Url("/fails")));
  // Two requests for /fails show that a failure is not kept.
  EXPECT_EQ(server->Count("/fails"), 2);
}

TEST_F(WebRequest, StalledServerIsGivenUp) {
  // A 1-second stall timeout against the 4-second silence of /silent; it is restored to 120 before
  // the asserts can return early.
  SetStallTimeout(1);
  auto r = GetJSON(run, Url("/silent"));
  SetStallTimeout(120);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("could not get url")) << r.error().message;
}

TEST(WebRequestTls, SelfSignedCertificateIsRefused) {
  // A TLS server whose certificate the client refuses; the error must mention the certificate.
  HttpServer tls(R"({"/obj": {"body": "{}"}})", "", true);
  auto r = GetJSON(run, tls.Url("/obj"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("certificate"), std::string::npos) << r.error().message;
}

}  // namespace
}  // namespace quorvel::webrequest
