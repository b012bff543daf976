/*
 * Path encoding escapes spaces, UTF-8 bytes and reserved marks but keeps slashes; decoding takes
 * either hex case and leaves malformed escapes unchanged.
 */
#include "helper/url.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(Url, PercentEncodingRoundTrip) {
  EXPECT_EQ(PercentEncodePath("a b/ü?#%.html"), "a%20b/%C3%BC%3F%23%25.html");
  EXPECT_EQ(PercentDecode("a%20b/%c3%BC"), "a b/\xc3\xbc");
  for (const char* kept : {"100%", "%2", "%zz", "%%41"}) {
    EXPECT_EQ(PercentDecode(kept), std::string(kept) == "%%41" ? "%A" : kept) << kept;
  }
}

}  // namespace
}  // namespace quorvel::helper
