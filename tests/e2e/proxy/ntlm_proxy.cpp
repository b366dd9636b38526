#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>

#include "e2e/proxy/proxies.h"

namespace yrn::test {
namespace {

const Bytes kServerChallenge = from_hex("1122334455667788");
const Bytes kTargetInfo =
    from_hex("0200 0800 43004f0052005000 0700 0800 0090d336b734c301 00000000");

Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

Bytes wide(std::string_view ascii) {
  Bytes text;
  for (const char letter : ascii) text = text + Bytes{static_cast<uint8_t>(letter), 0};
  return text;
}

Bytes hmac_md5(const Bytes& key, const Bytes& data) {
  Bytes mac(16);
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), mac.data(),
       nullptr);
  return mac;
}

Bytes password_hash() {
  return from_hex(must_run(std::string("printf ") + kProxyPassword +
                           " | iconv -t utf-16le | openssl md4 -provider legacy -r")
                      .substr(0, 32));
}

std::string challenge_message() {
  const Bytes message = from_hex("4e544c4d53535000 02000000 0000000030000000 01828800") +
                        kServerChallenge + Bytes(8) + from_hex("1c001c0030000000") + kTargetInfo;
  Bytes text(2 * message.size());
  text.resize(EVP_EncodeBlock(text.data(), message.data(), static_cast<int>(message.size())));
  return to_text(text);
}

Bytes field_at(const Bytes& message, size_t descriptor) {
  const size_t size = message.at(descriptor) | message.at(descriptor + 1) << 8;
  const size_t offset = message.at(descriptor + 4) | message.at(descriptor + 5) << 8;
  return to_bytes(to_text(message).substr(offset, size));
}

bool proves_password(const Bytes& message, const Bytes& hash) {
  const std::string response = to_text(field_at(message, 20));
  const std::string blob = response.substr(16);
  const Bytes key = hmac_md5(hash, wide("JOE") + wide(kProxyDomain));
  return field_at(message, 28) == wide(kProxyDomain) && field_at(message, 36) == wide(kProxyUser) &&
         blob.find(to_text(kTargetInfo)) == 28 &&
         response.starts_with(to_text(hmac_md5(key, kServerChallenge + to_bytes(blob))));
}

std::string word_after(const std::string& request, std::string_view lead) {
  const size_t at = request.find(lead);
  if (at == std::string::npos) return {};
  const std::string rest = request.substr(at + lead.size());
  return rest.substr(0, rest.find_first_of(" \r"));
}

Bytes token_of(const std::string& request) {
  const Bytes text = to_bytes(word_after(request, "Proxy-Authorization: NTLM "));
  Bytes token(text.size());
  EVP_DecodeBlock(token.data(), text.data(), static_cast<int>(text.size()));
  return token;
}

void dribble(const Fd& client, const std::string& answer) {
  for (size_t at = 0; at < answer.size(); at += 40) {
    send_all(client, to_bytes(answer.substr(at, 40)));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void demand(const Fd& client, const std::string& challenge) {
  const std::string body = "HTTP/1.1 200 is what you do not get\r\n\r\n";
  dribble(client,
          "HTTP/1.1 407 Denied\r\nProxy-Authenticate: Negotiate\r\n"
          "Proxy-Authenticate: NTLM " +
              challenge + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void pump(const Fd& from, const Fd& to) {
  Bytes buffer(4096);
  for (ssize_t count = 0; (count = recv(from.get(), buffer.data(), buffer.size(), 0)) > 0;) {
    send_all(to, std::span(buffer).first(count));
  }
  shutdown(to.get(), SHUT_RDWR);
}

void relay(const Fd& client, uint16_t port) {
  const Fd gateway = connect_tcp(kLoopback, port);
  dribble(client,
          "HTTP/1.1 200 Connection established\r\nVia: 1.1 a proxy that takes its time\r\n\r\n");
  const std::jthread upward([&] { pump(client, gateway); });
  pump(gateway, client);
}

void serve(const Fd& client, const Bytes& hash) {
  const int on = 1;
  setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  bool challenged = false;
  for (std::string request; !(request = receive_head(client)).empty();) {
    const Bytes token = token_of(request);
    const int type = token.empty() ? 0 : token.at(8);
    if (type == 3 && challenged && proves_password(token, hash)) {
      return relay(client, std::stoi(word_after(request, "CONNECT 127.0.0.1:")));
    }
    challenged = type == 1;
    demand(client, challenged ? challenge_message() : "");
  }
}

}  // namespace

NtlmProxy::NtlmProxy()
    : thread_([this, hash = password_hash()] {
        while (const Fd client = accept_tcp(listener_)) serve(client, hash);
      }) {}

NtlmProxy::~NtlmProxy() {
  shutdown(listener_.get(), SHUT_RDWR);
  thread_.join();
}

}  // namespace yrn::test
