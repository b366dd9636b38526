#include <yrn/certificate.h>

#include "support/certificates.h"
#include "support/client/client.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using namespace test;

struct Import {
  const char* certificate;
  uint16_t type = YRN_CERT_PEM;
  const char* key = "key.pem";
  const char* password = nullptr;
  const char* subject = nullptr;
  uint16_t key_type = YRN_CERT_PEM;
};

class ClientCertificate : public TunnelTest {
 protected:
  ClientCertificate() {
    openssl("genrsa -out key.pem 2048");
    issue("alice.pem", "/O=Corp/CN=Alice");
    issue("sha1.pem", "/CN=Alice", "-sha1");
    gateway.change_script([](GatewayScript& script) { script.client_ca_file = test_ca_file(); });
  }

  void openssl(const std::string& arguments) const {
    must_run("cd " + dir.path() + " && openssl " + arguments);
  }

  void issue(const std::string& file, const std::string& subject,
             const std::string& options = "") const {
    openssl("req -x509 -key key.pem -CA " + test_ca_file() + " -CAkey " + test_ca_key_file() +
            " -subj " + subject + " -out " + file + ' ' + options);
  }

  uint32_t import(const Import& files) const {
    const std::string certificate = read_file(dir / files.certificate);
    const std::string key = read_file(dir / files.key);
    const ClientCertImportInfo info{certificate.data(),
                                    key.data(),
                                    static_cast<uint32_t>(certificate.size()),
                                    static_cast<uint32_t>(key.size()),
                                    files.type,
                                    files.key_type,
                                    files.password};
    return YRN_API_ImportCert(&info, 0, files.subject);
  }

  void expect_refusal_by_the_gateway() {
    EXPECT_EQ(client.attempt(login_info()), offline(YRN_TUNNEL_ERR_HANDSHAKE));
  }

  const TempDir dir;
};

TEST_F(ClientCertificate, EveryFormIsPresentedToTheGatewayOverTls12) {
  openssl("x509 -in alice.pem -outform der -out alice.der");
  openssl("pkey -in key.pem -outform der -out key.der");
  openssl("pkey -in key.pem -aes256 -passout pass:open -out locked.pem");
  openssl("pkcs12 -export -in sha1.pem -inkey key.pem -passout pass:open -out new.p12");
  openssl("pkcs12 -export -in sha1.pem -inkey key.pem -passout pass:open -out rc2.p12 -legacy");
  openssl("pkcs12 -export -in sha1.pem -inkey key.pem -passout pass: -out bare.p12");
  expect_refusal_by_the_gateway();

  for (const Import& files : {Import{"alice.pem"}, Import{"alice.der", YRN_CERT_DER, "key.der"},
                              Import{"alice.der", YRN_CERT_PEM, "locked.pem", "open", "ALICE"},
                              Import{"new.p12", YRN_CERT_PKCS12, "", "open"},
                              Import{"rc2.p12", YRN_CERT_PKCS12, "", "open", "alice"},
                              Import{"bare.p12", YRN_CERT_PKCS12, ""}}) {
    SCOPED_TRACE(files.certificate);
    ASSERT_EQ(import(files), YRN_CERT_OK);
    ASSERT_TRUE(log_in());
    EXPECT_EQ(gateway.journal().client_certificate_name, "Alice");
    EXPECT_EQ(gateway.journal().tls_version, 0x0303);
    end_by_kick();
  }
}

TEST_F(ClientCertificate, StaysForAResumeAndGoesWithAFailedOrEmptyImport) {
  ASSERT_EQ(import({"alice.pem"}), YRN_CERT_OK);
  ASSERT_TRUE(log_in());
  EXPECT_EQ(YRN_API_ImportCert(nullptr, 0, nullptr), YRN_CERT_ERR_FAILED);
  gateway.reset_connections();
  EXPECT_TRUE(client.resumes());
  end_by_kick();

  EXPECT_EQ(import({"key.pem"}), YRN_CERT_ERR_FAILED);
  expect_refusal_by_the_gateway();
  ASSERT_EQ(import({"alice.pem"}), YRN_CERT_OK);
  EXPECT_EQ(YRN_API_ImportCert(nullptr, 0, nullptr), YRN_CERT_OK);
  expect_refusal_by_the_gateway();
}

TEST_F(ClientCertificate, OneRefusedAfterTheRegisterRequestEndsTheLoginWithItsOwnCode) {
  gateway.change_script([](GatewayScript& script) { script = {.unanswered = {Msg::kRegister}}; });
  ASSERT_EQ(import({"alice.pem"}), YRN_CERT_OK);
  const TunnelRegisterInfo info = login_info();
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  ASSERT_TRUE(gateway.await(Msg::kRegister));

  gateway.demand_certificate();
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_CLIENT_CERT));
  EXPECT_EQ(client.status(), offline(YRN_TUNNEL_ERR_CLIENT_CERT));

  // The broken renegotiation hides nothing of the next tunnel.
  gateway.change_script([](GatewayScript& script) { script = {}; });
  ASSERT_TRUE(log_in());
  gateway.reset_connections();
  EXPECT_TRUE(client.resumes());
}

TEST_F(ClientCertificate, EachFaultHasItsCode) {
  issue("server.pem", "/CN=Alice", "-addext extendedKeyUsage=serverAuth");
  issue("unit.pem", "/O=Corp/OU=Sales/OU=Support");
  openssl("genpkey -algorithm ed25519 -out other.pem");
  openssl("pkey -in key.pem -aes256 -passout pass:open -out locked.pem");
  const std::string bundle = "pkcs12 -export -passout pass:open ";
  openssl(bundle + "-in sha1.pem -inkey key.pem -out good.p12");
  openssl(bundle + "-in alice.pem -inkey key.pem -out sha256.p12");
  openssl(bundle + "-in sha1.pem -nokeys -out keyless.p12");
  openssl(bundle + "-inkey key.pem -nocerts -out only_key.p12");
  std::string padded = read_file(dir / "alice.pem");
  padded.resize(3072, '\n');
  write_file(dir / "3072.pem", padded);
  write_file(dir / "3073.pem", padded + '\n');

  const std::pair<Import, uint32_t> cases[] = {
      {{"3072.pem"}, YRN_CERT_OK},
      {{"3073.pem"}, YRN_CERT_ERR_TOO_LONG},
      {{"alice.pem", 4}, YRN_CERT_ERR_TYPE},
      {{.certificate = "alice.pem", .key_type = YRN_CERT_PKCS12}, YRN_CERT_ERR_TYPE},
      {{.certificate = "alice.pem", .key = "missing"}, YRN_CERT_ERR_NO_KEY},
      {{.certificate = "alice.pem", .key = "other.pem"}, YRN_CERT_ERR_KEY_MISMATCH},
      {{.certificate = "alice.pem", .key = "locked.pem"}, YRN_CERT_ERR_FAILED},
      {{.certificate = "alice.pem", .subject = "Alic"}, YRN_CERT_ERR_SUBJECT},
      {{.certificate = "unit.pem", .subject = "support"}, YRN_CERT_OK},
      {{"server.pem"}, YRN_CERT_ERR_PURPOSE},
      {{"missing"}, YRN_CERT_ERR_FAILED},
      {{"good.p12", YRN_CERT_PKCS12, "", "open", "Bob"}, YRN_CERT_ERR_SUBJECT},
      {{"good.p12", YRN_CERT_PKCS12, "", "guess"}, YRN_CERT_ERR_FAILED},
      {{"sha256.p12", YRN_CERT_PKCS12, "", "open"}, YRN_CERT_ERR_FAILED},
      {{"keyless.p12", YRN_CERT_PKCS12, "", "open"}, YRN_CERT_ERR_FAILED},
      {{"only_key.p12", YRN_CERT_PKCS12, "", "open"}, YRN_CERT_ERR_FAILED},
      {{"alice.pem", YRN_CERT_PKCS12}, YRN_CERT_ERR_FAILED},
  };
  for (const auto& c : cases) EXPECT_EQ(import(c.first), c.second) << &c - cases;
}

}  // namespace
}  // namespace yrn
