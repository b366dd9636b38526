// OpenSSL over a tunnel socket, against `openssl s_server`.

#include <openssl/ssl.h>

#include <memory>

#include "support/certificates.h"
#include "support/client/socket_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint16_t kTlsPort = 4433;

class Tls : public SocketTest {
 protected:
  Tls() {
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_file(context.get(), test_ca_file().c_str());
    ssl.reset(SSL_new(context.get()));
  }

  // Repeats an OpenSSL call for as long as it asks to be.
  template <typename Call>
  int until_done(const TunnelSocket& socket, Call call) {
    for (;;) {
      const int result = call();
      const int error = SSL_get_error(ssl.get(), result);
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return result;
      ++retries;
      if ((SSL_want_read(ssl.get()) ? socket.await_readable() : socket.await_writable()) != 1) {
        return result;
      }
    }
  }

  void download_from_server(bool non_blocking) {
    const TempDir directory;
    const Credential credential = issue_by_test_ca(kPrivateHostName);
    const Bytes content = pattern(1 << 20);
    write_file(directory / "server.pem", credential.certificate + credential.key);
    write_file(directory / "file.bin", to_text(content));
    const auto peer = gateway.network().run([&] {
      return std::make_unique<Process>("cd " + directory.path() +
                                       " && openssl s_server -4 -WWW -cert server.pem -accept " +
                                       std::to_string(kTlsPort));
    });
    ASSERT_TRUE(eventually([&] { return peer->output().find("ACCEPT") != std::string::npos; }));

    const auto socket = TunnelSocket::connected_to(kTlsPort);
    ASSERT_EQ(socket.set_non_blocking(non_blocking), 0);
    ASSERT_EQ(SSL_yrn_set_fd(ssl.get(), socket.fd()), 1);
    ASSERT_EQ(until_done(socket, [&] { return SSL_connect(ssl.get()); }), 1);

    // The server has nothing to say before the request.
    char buffer[4096];
    if (non_blocking) {
      EXPECT_EQ(SSL_get_error(ssl.get(), SSL_read(ssl.get(), buffer, 1)), SSL_ERROR_WANT_READ);
    }
    constexpr std::string_view kRequest = "GET /file.bin HTTP/1.0\r\n\r\n";
    ASSERT_GT(
        until_done(socket, [&] { return SSL_write(ssl.get(), kRequest.data(), kRequest.size()); }),
        0);

    std::string answer;
    const auto read = [&] { return SSL_read(ssl.get(), buffer, sizeof buffer); };
    for (int count = 0; (count = until_done(socket, read)) > 0;) answer.append(buffer, count);
    EXPECT_EQ(digest_of(to_bytes(answer.substr(answer.find("\r\n\r\n") + 4))), digest_of(content));
  }

  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{SSL_CTX_new(TLS_client_method()),
                                                            SSL_CTX_free};
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, SSL_free};
  int retries = 0;
};

TEST_F(Tls, DownloadsOverABlockingSocket) {
  download_from_server(false);
  EXPECT_EQ(retries, 0);
}

TEST_F(Tls, DownloadsOverANonBlockingSocket) { download_from_server(true); }

TEST_F(Tls, FullSocketAsksForARetryAndAFailureDoesNot) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  lose_all_packets();
  fill_send_buffer(socket);
  ASSERT_EQ(socket.set_non_blocking(), 0);
  ASSERT_EQ(SSL_yrn_set_fd(ssl.get(), socket.fd()), 1);

  BIO* bio = SSL_get_wbio(ssl.get());
  EXPECT_EQ(BIO_write(bio, "x", 1), YRN_EWOULDBLOCK);
  EXPECT_TRUE(BIO_should_retry(bio) && BIO_should_write(bio));
  ASSERT_EQ(yrn_shutdown(socket.fd(), YRN_SHUT_WR), 0);
  EXPECT_EQ(BIO_write(bio, "x", 1), YRN_EPERM);
  EXPECT_FALSE(BIO_should_retry(bio));
}

TEST_F(Tls, SocketIsClosedWithItsBioOnlyWhenAsked) {
  TunnelSocket socket;
  EXPECT_EQ(SSL_yrn_set_fd(nullptr, socket.fd()), 0);
  ASSERT_EQ(SSL_yrn_set_fd(ssl.get(), socket.fd()), 1);
  EXPECT_EQ(SSL_get_fd(ssl.get()), socket.fd());
  ssl.reset(SSL_new(context.get()));
  EXPECT_EQ(socket.set_non_blocking(), 0);

  ASSERT_EQ(SSL_yrn_set_fd(ssl.get(), socket.fd()), 1);
  ASSERT_EQ(BIO_set_close(SSL_get_rbio(ssl.get()), BIO_CLOSE), 1);
  ssl.reset();
  EXPECT_EQ(yrn_close(socket.release()), YRN_ENOTSOCK);
}

}  // namespace
}  // namespace yrn
