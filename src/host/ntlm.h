// The client's two messages of NTLM version 2 authentication (MS-NLMP). No session key is agreed:
// a proxy only wants to know who is asking.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yrn {

using NtlmToken = std::vector<uint8_t>;

// All texts are UTF-8.
struct NtlmIdentity {
  std::string user;
  std::string password;
  std::string domain;
  std::string workstation;
};

// What makes one answer differ from the next.
struct NtlmNonce {
  std::array<uint8_t, 8> client_challenge{};
  uint64_t time = 0;  // in 100 ns since 1601; the server's own is used where it names one
};

NtlmToken ntlm_negotiate_message();

// The answer to the server's challenge message; nothing when that is malformed, or MD4 is missing.
std::optional<NtlmToken> ntlm_authenticate_message(const NtlmIdentity& identity,
                                                   std::span<const uint8_t> challenge_message,
                                                   const NtlmNonce& nonce);

// The next message of an exchange in this host's name: the negotiate message for an empty
// `challenge_message`, else the authenticate message. An empty domain stands for the host's name.
// Without a user there is no message, for this platform has no logged-on identity to offer.
std::optional<NtlmToken> NTLM_BuildToken(const std::string& user, const std::string& password,
                                         const std::string& domain,
                                         std::span<const uint8_t> challenge_message);

}  // namespace yrn
