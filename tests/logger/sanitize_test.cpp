#include "logger/sanitize.h"

#include <gtest/gtest.h>

namespace quorvel::logger {
namespace {

TEST(SanitizeTest, MaskCredentials) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"GET http://user:s3cr3tPass@example.com/a.json", "GET http://user:***@example.com/a.json"},
      {"'https://u:p@h:8080/x?y=a@b' and ftp://a:b@c",
       "'https://u:***@h:8080/x?y=a@b' and ftp://a:***@c"},
      {"http://u:p:q@r@host/", "http://u:***@host/"},  // the last "@" ends the user part
      {"https://ghp_T0k3n@api.example.com/x", "https://***@api.example.com/x"},  // a token
      {"ftp://anonymous@host/ and http://a@b@h:1/", "ftp://***@host/ and http://***@h:1/"},
      {"http://@host/", "http://@host/"},                // an empty user part
      {"http://host:8080/a@b", "http://host:8080/a@b"},  // "@" in the path
      {"mailto:a@b and :// and x://@", "mailto:a@b and :// and x://@"},
      {"http://:@h", "http://:***@h"},
      {"no url at all", "no url at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskCredentials(c.in), c.out) << c.in;
}

TEST(SanitizeTest, EscapeControls) {
  EXPECT_EQ(EscapeControls("a\r\nb\tc\x1b[31m\x7f\x01 \\n ä"),
            "a\\r\\nb\tc\\x1b[31m\\x7f\\x01 \\n ä");
  EXPECT_EQ(EscapeControls(std::string_view("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(LoggableValue("http://u:pw@h/\n"), "http://u:***@h/\\n");
}

}  // namespace
}  // namespace quorvel::logger
