// GetImage against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "imaging/encode.h"
#include "tests/support/http_server.h"
#include "webrequest/image.h"
#include "webrequest/limits.h"

namespace quorvel::webrequest {
namespace {

using quorvel::testing::HttpServer;

// The fetches of one run, shared by the tests of this file.
Cache run;

// Fills each 4-byte pixel with the first channel r and then 20, 30 and 255, so images made here
// differ only in size and first channel; the tests tell them apart by width.
imaging::Image Solid(int w, int h, uint8_t r) {
  imaging::Image img(w, h);
  for (size_t i = 0; i < img.size_bytes(); i += 4) {
    img.data()[i] = r, img.data()[i + 1] = 20, img.data()[i + 2] = 30, img.data()[i + 3] = 255;
  }
  return img;
}

class GetImageTest : public ::testing::Test {
 protected:
  // Runs once for the suite: writes the served files into a temporary directory named after the
  // process id, so parallel runs do not share files, then starts one server for both those files
  // and two scripted routes. Both are heap pointers, freed by TearDownTestSuite.
  static void SetUpTestSuite() {
    dir = new std::string(std::filesystem::temp_directory_path() /
                          ("qv-getimage-" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir);
    auto put = [](const std::string& name, const std::string& bytes) {
      std::ofstream(*dir + "/" + name, std::ios::binary) << bytes;
    };
    // PNG data under a .jpg name: the data decides.
    put("photo.jpg", imaging::EncodePNG(Solid(30, 20, 200)).value());
    // Widths 10 to 15 let ManyThreadsAtOnce check that thread t got image t % 6 by expecting width
    // 10 + t % 6.
    for (int i = 0; i < 6; ++i) {
      put("img" + std::to_string(i) + ".gif", imaging::EncodeGIF(Solid(10 + i, 7, 0)).value());
    }
    put("notes.txt", "just some text");
    // /gone.png answers 404 with an HTML body; /endless.png sends a short image-typed body and
    // then keeps streaming, for BodyIsCapped.
    server = new HttpServer(R"({"/gone.png": {"status": 404, "type": "text/html",
                                              "body": "<html>not here</html>"},
                                "/endless.png": {"body": "\udc89PNG\r\n\u001a\n",
                                                 "endless": "\u0000", "type": "image/png"}})",
                            *dir);
  }
  static void TearDownTestSuite() {
    // The server is stopped before the directory it serves from is removed.
    delete server;
    std::filesystem::remove_all(*dir);
    delete dir;
  }
  static HttpServer* server;
  static std::string* dir;
};
HttpServer* GetImageTest::server = nullptr;
std::string* GetImageTest::dir = nullptr;

// The PNG under a .jpg name decodes as "png" with width 30. The second call returns the very same
// pointer, and the server saw one request, so the second answer came from the cache.
TEST_F(GetImageTest, DecodesByContentAndCachesByUrl) {
  const std::string url = server->Url("/photo.jpg");
  auto first = GetImage(run, url);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first.value()->format, "png");
  EXPECT_EQ(first.value()->img.width(), 30);
  auto second = GetImage(run, url);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value().get(), first.value().get());
  EXPECT_EQ(server->Count("/photo.jpg"), 1);
}

// The 404 body still reaches the image decoder and fails as an unknown format. Two calls giving
// two requests show that a failed fetch leaves nothing in the cache.
TEST_F(GetImageTest, FailuresAreReturnedAndNotKept) {
  const std::string gone = server->Url("/gone.png");
  auto r = GetImage(run, gone);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "could read body from url '" + gone + "': image: unknown format");
  EXPECT_FALSE(GetImage(run, gone));
  EXPECT_EQ(server->Count("/gone.png"), 2);

  const std::string text = server->Url("/notes.txt");
  EXPECT_EQ(GetImage(run, text).error().message,
            "could read body from url '" + text + "': image: unknown format");

  const std::string refused = "http://127.0.0.1:1/x.png";
  auto t = GetImage(run, refused);
  ASSERT_FALSE(t);
  // rfind with position 0 returns 0 only when the message starts with the prefix, so this is a
  // starts-with check on the connection error.
  EXPECT_EQ(t.error().message.rfind("could not get url '" + refused + "': ", 0), 0u)
      << t.error().message;
}

TEST_F(GetImageTest, BodyIsCapped) {
  // The limits are restored right after the call and before any ASSERT, so a failing assertion
  // cannot return early and leave the 2 MiB image cap in place for later tests.
  SetLimits({.json_bytes = kMiB, .image_bytes = 2 * kMiB});
  const std::string url = server->Url("/endless.png");
  auto r = GetImage(run, url);
  SetLimits(Limits{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "could not get url '" + url + "': the response body is larger than the limit of 2 MiB");
}

TEST_F(GetImageTest, ManyThreadsAtOnce) {
  // Six images asked for by four threads each, all at the same time: every thread gets the
  // right image and every address is fetched once.
  std::vector<std::thread> threads;
  // Slots start at -1 so a thread that never wrote stands out; a failed fetch writes 0.
  std::vector<int> widths(24, -1);
  for (int t = 0; t < 24; ++t) {
    // t is captured by value and the rest by reference; each thread writes only its own slot of
    // widths.
    threads.emplace_back([&, t] {
      auto r = GetImage(run, server->Url("/img" + std::to_string(t % 6) + ".gif"));
      widths[size_t(t)] = r ? r.value()->img.width() : 0;
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 24; ++t) EXPECT_EQ(widths[size_t(t)], 10 + t % 6);
  // One request per image, although four threads asked for it at once, shows that concurrent
  // requests for one URL share a single fetch.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(server->Count("/img" + std::to_string(i) + ".gif"), 1);
}

}  // namespace
}  // namespace quorvel::webrequest
