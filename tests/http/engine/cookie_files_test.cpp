#include <gmock/gmock.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>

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
  std::string visit(const std::string& file, const std::string& jar, long new_session = 0,
                    CURL* (*make)() = yrn_http_initHandle) {
    EasyHandle easy(make());
    easy.set(CURLOPT_VERBOSE, 1L);
    easy.set(CURLOPT_COOKIEFILE, file.c_str());
    easy.set(CURLOPT_COOKIEJAR, jar.c_str());
    easy.set(CURLOPT_COOKIESESSION, new_session);
    return easy.fetch("http://127.0.0.1/cookies");
  }

  std::optional<WebServer> web;
};

// Also a handle that is never given a tunnel option keeps its cookie files in the layer.
TEST_F(CookieFiles, LastingCookiesReachTheNextHandleAndNeverTheDiskInTheClear) {
  for (const auto make : {yrn_http_initHandle, curl_easy_init}) {
    const std::string jar = secure(make == curl_easy_init ? "plain-handle" : "jar");
    EXPECT_EQ(visit(jar, jar, 0, make), "");
    EXPECT_EQ(visit(jar, jar, 0, make), "lasting=oat-biscuit");

    EXPECT_THAT(
        load_file(jar).value_or(""),
        testing::MatchesRegex("127.0.0.1\tFALSE\t/\tFALSE\t[0-9]+\tlasting\toat-biscuit\n"));
    const std::string on_disk = read_file(host_path_of(jar));
    EXPECT_FALSE(on_disk.empty());
    EXPECT_THAT(on_disk, Not(HasSubstr("biscuit")));
  }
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

// A jar of `count` cookies of 3000 bytes each, as a handle is cleaned up.
void save_jar(const std::string& jar, int count) {
  EasyHandle easy;
  easy.set(CURLOPT_VERBOSE, 1L);
  easy.set(CURLOPT_COOKIEJAR, jar.c_str());
  for (int cookie = 0; cookie < count; ++cookie) {
    const std::string line = "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tc" + std::to_string(cookie) +
                             "\t" + std::string(3000, 'v');
    easy.set(CURLOPT_COOKIELIST, line.c_str());
  }
}

size_t count_lines(const std::optional<std::string>& text) {
  return text ? std::ranges::count(*text, '\n') : 0;
}

size_t count_entries(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder),
                       std::filesystem::directory_iterator());
}

TEST_F(CookieFiles, JarThatCannotBeWrittenWholeStaysAsItWas) {
  limit_device(64 << 10);
  collect_log_lines();
  const auto fails_to_save = [&](const std::string& jar) {
    save_jar(jar, 10);
    EXPECT_THAT(take_log_messages(),
                testing::Contains(HasSubstr("WARNING: failed to save cookies in " + jar)));
  };

  for (const std::string& jar : {secure("jar"), outside("jar")}) {
    save_jar(jar, 1);
    const auto before = load_file(jar);
    ASSERT_EQ(count_lines(before), 1U);
    const size_t entries = count_entries(std::filesystem::path(jar).parent_path());

    rlimit usual{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    const rlimit limited{16 << 10, usual.rlim_max};
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    fails_to_save(jar);
    fails_to_save(jar + "-new");
    setrlimit(RLIMIT_FSIZE, &usual);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(load_file(jar) == before) << jar;
    EXPECT_EQ(count_entries(std::filesystem::path(jar).parent_path()), entries);
  }

  const std::string jar = secure("jar");
  const auto before = load_file(jar);
  fill_device();
  fails_to_save(jar);
  EXPECT_TRUE(load_file(jar) == before);

  free_device();
  save_jar(jar, 10);
  EXPECT_EQ(count_lines(load_file(jar)), 10U);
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
