#include <gtest/gtest.h>
#include <malloc.h>

#include "http/client/masking.h"
#include "http/client/paths.h"
#include "http/client/response.h"
#include "http/client/url.h"

namespace yrn {
namespace {

TEST(HttpParsing, HeaderLinesSplitIntoTypeAndValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"Content-Type:  text/plain \r\n", "Content-Type|text/plain "},
      {"Date  : 12:30\r\n", "Date|12:30"},
      {"Tab:\tkept\n", "Tab|\tkept"},
      {"X:\n", "X|"},
      {"X:   \r\n", "X|"},
      {"  :v", " |v"},
      {"HTTP/1.1 200 OK: fine\r\n", "none"},
      {"\r\n", "none"},
      {"no colon\r\n", "none"},
      {": no type\r\n", "none"},
  };
  for (const auto& [line, expected] : cases) {
    const auto field = http_GetHeadTypeAndHeadValue(line);
    EXPECT_EQ(field ? std::string(field->type) + "|" + std::string(field->value) : "none",
              expected);
  }
}

// A list that was walked for each line would take many minutes here.
TEST(HttpParsing, AFloodOfHeadersIsKeptWhole) {
  constexpr size_t kLines = 500'000;
  HttpResponse response;
  for (size_t i = 0; i < kLines; ++i) ASSERT_TRUE(response.add_header_line("a:\n"));
  size_t kept = 0;
  for (auto* node = response.record().pstHeadList; node; node = node->pstNext) ++kept;
  EXPECT_EQ(kept, kLines);
}

TEST(HttpParsing, ABodyIsSeldomMovedAndItsLengthNeverWraps) {
  HttpResponse response;
  const std::string piece(1000, 'x');
  size_t sizes_seen = 0;
  size_t last_size = 0;
  for (int i = 0; i < 10'000; ++i) {
    ASSERT_TRUE(response.add_to_body(piece));
    const size_t size = malloc_usable_size(response.record().pcBody);
    sizes_seen += std::exchange(last_size, size) != size;
  }
  EXPECT_LT(sizes_seen, 20U);

  response.record().ulBodyLen = UINT32_MAX - 999;
  EXPECT_FALSE(response.add_to_body(piece));
}

TEST(HttpParsing, OnlyALeadingSchemeIsAScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"ftp://u:p@h:81/x?y#z", "u:p@h:81|/x?y#z"}, {"h:81/x", "h:81|/x"},
      {"/go/http://evil/x", "|/go/http://evil/x"}, {"h?to=http://evil/x", "h?to=http:|//evil/x"},
      {"h#http://evil/x", "h#http:|//evil/x"},
  };
  for (const auto& [url, expected] : cases) {
    const UrlParts parts = HTTP_ParseUrl(url).value();
    EXPECT_EQ(std::string(parts.host) + "|" + std::string(parts.path), expected);
  }
}

TEST(HttpParsing, AMaskedUrlShowsNeitherUserNorQuery) {
  EXPECT_EQ(masked_url("https://u:p@ss@h/a@b?key=1"), "https://***@h/a@b?***");
  EXPECT_EQ(masked_url("u:p@h"), "***@h");
  EXPECT_EQ(masked_url("h?mail=a@b&key=1"), "h?***");
  EXPECT_EQ(masked_url("/plain"), "/plain");
}

TEST(HttpParsing, AnAddressIsFourBytesAndNothingElse) {
  EXPECT_TRUE(HTTP_IsIpV4Address("10.1.2.255"));
  for (const char* text : {"10.1.2.256", "10.1.2", "10.1.2.3x", "10.1.2.3.4", ""}) {
    EXPECT_FALSE(HTTP_IsIpV4Address(text)) << text;
  }
}

TEST(HttpParsing, APathsDirectoryMustExistButNotItsFile) {
  for (const char* path : {"/dev/absent", "\\dev\\absent", "/absent", "./absent"}) {
    EXPECT_TRUE(HTTP_FilePathExists(path)) << path;
  }
  EXPECT_FALSE(HTTP_FilePathExists(nullptr));
  EXPECT_TRUE(HTTP_FilePathExists(("/dev/" + std::string(254, 'x')).c_str()));
  EXPECT_FALSE(HTTP_FilePathExists(("/dev/" + std::string(255, 'x')).c_str()));

  std::string path = "a/b\\c/";
  HTTP_SlashToBackslash(path);
  EXPECT_EQ(path, "a\\b\\c\\");
}

}  // namespace
}  // namespace yrn
