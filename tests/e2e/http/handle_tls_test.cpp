/*
 * Checks how a handle's TLS settings decide which servers it accepts and whether it shows a client
 * certificate. The fixture writes the files that the settings name: a foreign CA, and a
 * certificate from the test CA with its key encrypted under a pass phrase. Tests take settings
 * from config(), change some, create a handle from them and compare the result of a request with
 * the one expected. The last test swaps the system's CAs for its own thread, to tell them apart
 * from those in the file.
 */
#include <sched.h>
#include <sys/mount.h>

#include "support/certificates.h"
#include "support/client/http_fixture.h"

namespace yrn {
namespace {

using namespace test;

constexpr const char* kAlias = "alias.corp.test";  // the server's certificate does not name it
constexpr uint32_t kUntrusted = engine_error(CURLE_PEER_FAILED_VERIFICATION);

class HandleTls : public HandleTest {
 protected:
  HandleTls() {
    add_name(kAlias);
    write_file(other_ca, issue_self_signed("Another CA").certificate);
    const Credential credential = issue_by_test_ca("alice");
    write_file(certificate, credential.certificate);
    write_file(dir / "clear.key", credential.key);
    must_run("openssl pkey -aes256 -passout pass:sesame -in " + dir / "clear.key" + " -out " + key);
  }

  // The result points into the fixture's strings, so it must not outlive the fixture.
  HTTP_HANDLE_CONFIG_S config(int32_t mode, uint16_t port, const char* pass_phrase) const {
    return {.pcHostIp = kPrivateHostName,
            .hostPort = port,
            .enTlsMode = mode,
            .pcCaCertPath = ca.c_str(),
            .pcClientCertPath = certificate.c_str(),
            .pcClientCertType = "PEM",
            .pcClientKeyPath = key.c_str(),
            .pcClientKeyType = "PEM",
            .pcKeyPassword = pass_phrase,
            .ulVerifyServerMode = 1};
  }

  // Comes first because paths below are built from it. All are set before the constructor's body
  // writes the files.
  TempDir dir;
  std::string ca = test_ca_file();
  std::string other_ca = dir / "other-ca.pem";
  std::string certificate = dir / "alice.pem";
  std::string key = dir / "alice.key";
};

TEST_F(HandleTls, TheModeDecidesWhatIsVerified) {
  // Modes 1 and 3 accept a foreign CA and a wrong name, while 2 and 4 refuse either. In mode 2 the
  // name counts only if verify_name is 1: the alias passes with 0 and 2, but a foreign CA fails
  // even with 0. Mode -1 does not go by the file, so the right CA in it does not help.
  const struct {
    int32_t mode;
    const std::string& ca;
    const char* host;
    uint32_t verify_name;
    uint32_t result;
  } cases[] = {
      {1, other_ca, kAlias, 1, YRN_HTTP_OK},
      {2, ca, kPrivateHostName, 1, YRN_HTTP_OK},
      {2, other_ca, kPrivateHostName, 0, kUntrusted},
      {2, ca, kAlias, 1, kUntrusted},
      {2, ca, kAlias, 0, YRN_HTTP_OK},
      {2, ca, kAlias, 2, YRN_HTTP_OK},
      {3, other_ca, kAlias, 1, YRN_HTTP_OK},
      {4, ca, kPrivateHostName, 1, YRN_HTTP_OK},
      {4, other_ca, kPrivateHostName, 1, kUntrusted},
      {4, ca, kAlias, 1, kUntrusted},
      {-1, ca, kPrivateHostName, 1, kUntrusted},
  };
  for (const auto& tls : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &tls - cases);
    HTTP_HANDLE_CONFIG_S settings = config(tls.mode, kHttpsPort, "sesame");
    settings.pcHostIp = tls.host;
    settings.pcCaCertPath = tls.ca.c_str();
    settings.ulVerifyServerMode = tls.verify_name;
    const HttpHandle http(settings);
    // The second request shows that the settings outlast the first.
    for (int request = 0; request < 2; ++request) {
      // Closing the connection makes the second request shake hands anew, so it cannot lean on the
      // first one's verification.
      EXPECT_EQ(yrn_http_addheadcontent(http, "Connection", "close"), YRN_HTTP_OK);
      const HttpReply reply = http.send("GET", "/peer");
      EXPECT_EQ(reply.result, tls.result);
      // The server offers HTTP/2, where this name would be in lower case.
      EXPECT_EQ(reply.header("X-Method"), tls.result == YRN_HTTP_OK ? "GET" : "");
    }
  }
}

TEST_F(HandleTls, TheClientCertificateNeedsItsModeAndItsPassPhrase) {
  const struct {
    int32_t mode;
    const char* pass_phrase;
    uint32_t result;
    const char* subject;
  } cases[] = {
      {3, "sesame", YRN_HTTP_OK, "CN=alice"},
      {4, "sesame", YRN_HTTP_OK, "CN=alice"},
      {2, "sesame", YRN_HTTP_OK, ""},
      {4, "barley", engine_error(CURLE_SSL_CERTPROBLEM), ""},
      {4, nullptr, engine_error(CURLE_SSL_CERTPROBLEM), ""},
  };
  // OpenSSL by default asks at the terminal for a pass phrase it lacks. The capture shows that
  // nothing was printed, even in the case without one.
  testing::internal::CaptureStderr();
  for (const auto& tls : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &tls - cases);
    const HttpHandle http(config(tls.mode, kClientCertificatePort, tls.pass_phrase));
    const HttpReply reply = http.send("GET", "/peer");
    EXPECT_EQ(reply.result, tls.result);
    EXPECT_EQ(reply.header("X-Client"), tls.subject);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(HandleTls, TheSystemsCasAreNotTrustedBesideTheFile) {
  // In a mount namespace of this thread's own, the test CA is one of the system's.
  std::filesystem::create_directory(dir / "system");
  write_file(dir / "system/ca-certificates.crt", read_file(ca));
  // OpenSSL finds a CA in a folder by links named after hashes, which this makes.
  must_run("openssl rehash " + dir / "system");
  require(unshare(CLONE_NEWNS) == 0, "unshare");
  // Without this, the mount below could spread from this namespace to the one outside.
  require(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "mount");
  require(mount((dir / "system").c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) == 0,
          "mount");

  // Shows that the test CA really is one of the system's now, without which the refusal below
  // would prove nothing.
  HTTP_HANDLE_CONFIG_S settings = config(-1, kHttpsPort, nullptr);
  EXPECT_EQ(HttpHandle(settings).send("GET", "/peer").result, YRN_HTTP_OK);
  settings.enTlsMode = YRN_HTTP_TLS_VERIFY_SERVER;
  settings.pcCaCertPath = other_ca.c_str();
  EXPECT_EQ(HttpHandle(settings).send("GET", "/peer").result, kUntrusted);
}

}  // namespace
}  // namespace yrn
