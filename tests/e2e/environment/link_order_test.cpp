// A program that calls only curl_*, linked with libcurl first, learns of it from its log alone.

#include <gmock/gmock.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;

constexpr const char* kLinkOrderText = "linked with -lcurl before -lyrnapi";

struct LinkOrder {
  const char* program;
  const char* setopt_answer;  // CURLE_OK, or CURLE_UNKNOWN_OPTION from libcurl itself
  bool told;
};

TEST(LinkOrder, OnlyTheProgramLinkedWithLibcurlFirstFindsItInItsLog) {
  for (const LinkOrder& build : {LinkOrder{CURL_ONLY_LIBCURL_FIRST, "48\n", true},
                                 LinkOrder{CURL_ONLY_LIBRARY_FIRST, "0\n", false}}) {
    SCOPED_TRACE(build.program);
    const TempDir directory;
    EXPECT_EQ(must_run(std::string(build.program) + " " + directory.path()), build.setopt_answer);
    const std::string log = read_file(directory / "a_quor_ic_log.txt");
    EXPECT_THAT(log, HasSubstr("API clean environment !"));
    EXPECT_EQ(log.find(kLinkOrderText) != std::string::npos, build.told);
  }
}

}  // namespace
}  // namespace yrn::test
