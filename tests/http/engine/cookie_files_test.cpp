#include <gmock/gmock.h>

#include "startup/slots.h"
#include "support/client/easy_handle.h"
#include "support/library/log_lines.h"
#include "support/library/secure_folder.h"
#include "support/web_server.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

class CookieFiles : public SecureFolderTest {
 protected:
  CookieFiles() {
    isolate_network();
    web.emplace();
    fill_slots();
  }

  // The cookies that a new handle sends with its first request.
  std::string visit(const std::string& file, const std::string& jar, long new_session = 0) {
    EasyHandle easy;
    easy.set(CURLOPT_VERBOSE, 1L);
    easy.set(CURLOPT_COOKIEFILE, file.c_str());
    easy.set(CURLOPT_COOKIEJAR, jar.c_str());
    easy.set(CURLOPT_COOKIESESSION, new_session);
    return easy.fetch("http://127.0.0.1/cookies");
  }

  std::optional<WebServer> web;
};

TEST_F(CookieFiles, LastingCookiesReachTheNextHandleAndNeverTheDiskInTheClear) {
  const std::string jar = secure("jar");
  EXPECT_EQ(visit(jar, jar), "");
  EXPECT_EQ(visit(jar, jar), "lasting=oat-biscuit");

  EXPECT_THAT(load_file(jar).value_or(""),
              testing::MatchesRegex("127.0.0.1\tFALSE\t/\tFALSE\t[0-9]+\tlasting\toat-biscuit\n"));
  const std::string on_disk = read_file(host_path_of(jar));
  EXPECT_FALSE(on_disk.empty());
  EXPECT_THAT(on_disk, Not(HasSubstr("biscuit")));
}

TEST_F(CookieFiles, LinesAreCookiesOrHeadersButNeverCommands) {
  ASSERT_TRUE(store_file(secure("old"),
                         "# a comment\n"
                         "127.0.0.1\tFALSE\t/\tFALSE\t0\tline\t1\n"
                         "set-cookie: \theader=2; Domain=127.0.0.1; Max-Age=3600\n"
                         "ALL"));
  EXPECT_THAT(visit(secure("old"), secure("jar")),
              testing::AllOf(HasSubstr("line=1"), HasSubstr("header=2")));
  EXPECT_EQ(visit(secure("old"), secure("jar"), 1), "header=2");
}

TEST_F(CookieFiles, ALineThatIsTooLongCannotSmuggleInAnother) {
  std::string text = "elsewhere.test\tFALSE\t/";
  text.resize(4999, 'p');
  text += "Set-Cookie: forged=1; Domain=127.0.0.1\n127.0.0.1\tFALSE\t/\tFALSE\t0\tnext\t2\n";
  ASSERT_TRUE(store_file(secure("old"), text));
  EXPECT_EQ(visit(secure("old"), secure("jar")), "next=2");
}

TEST_F(CookieFiles, JarThatCannotBeSavedIsWarnedOf) {
  limit_device(64 << 10);
  fill_device();
  collect_log_lines();
  for (const std::string& jar : {secure("full"), secure("missing/jar"), std::string("-")}) {
    visit("", jar);
    EXPECT_THAT(take_log_messages(),
                testing::Contains(HasSubstr("WARNING: failed to save cookies in " + jar)));
  }
}

}  // namespace
}  // namespace yrn
