#include "host/ntlm.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cwctype>
#include <initializer_list>
#include <string_view>

#include "host/legacy_crypto.h"
#include "host/owned.h"
#include "host/socket.h"

namespace yrn {
namespace {

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

constexpr std::array<uint8_t, 8> kSignature{'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
enum MessageType : uint32_t { kNegotiate = 1, kChallenge = 2, kAuthenticate = 3 };

constexpr uint32_t kUnicode = 0x1;
constexpr uint32_t kOem = 0x2;
constexpr uint32_t kRequestTarget = 0x4;
constexpr uint32_t kNtlm = 0x200;
constexpr uint32_t kAlwaysSign = 0x8000;
constexpr uint32_t kExtendedSecurity = 0x80000;
constexpr uint32_t kTargetInfo = 0x800000;
constexpr uint32_t kKeys128 = 0x20000000;
constexpr uint32_t kOffered =
    kUnicode | kOem | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSecurity | kKeys128;

constexpr size_t kHashSize = 16;
constexpr size_t kLmResponseSize = 24;
constexpr size_t kComputerNameLimit = 16;

void append(Bytes& to, View bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes join(std::initializer_list<View> pieces) {
  Bytes joined;
  for (const View piece : pieces) append(joined, piece);
  return joined;
}

Bytes little_endian(uint64_t value, size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (i * CHAR_BIT));
  return bytes;
}

uint64_t number_in(View bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) value |= uint64_t{bytes[i]} << (i * CHAR_BIT);
  return value;
}

// ---- Texts

// OpenSSL takes a text that is not UTF-8 as Latin-1, and gives big-endian units with a terminator.
std::u16string utf16(const std::string& text) {
  int size = 0;
  unsigned char* const units = OPENSSL_utf82uni(text.c_str(), -1, nullptr, &size);
  if (units == nullptr) return {};
  std::u16string converted;
  for (int i = 0; i + 2 < size; i += 2) {
    converted += static_cast<char16_t>(units[i] << CHAR_BIT | units[i + 1]);
  }
  OPENSSL_clear_free(units, size);
  return converted;
}

std::u16string upper_case(std::u16string text) {
  const Owned<std::remove_pointer_t<locale_t>, freelocale> unicode{
      newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)};
  for (char16_t& unit : text) {
    unit = static_cast<char16_t>(unicode ? towupper_l(unit, unicode.get()) : std::towupper(unit));
  }
  return text;
}

Bytes wire_form(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t unit : text) append(bytes, little_endian(unit, 2));
  return bytes;
}

std::string workstation_name() {
  const std::string name = host::computer_name().value_or("");
  return name.substr(0, std::min(name.find('.'), kComputerNameLimit));
}

// ---- The challenge message

struct Challenge {
  uint32_t flags = 0;
  View server_challenge;
  View target_info;
};

std::optional<Challenge> parse_challenge(View message) {
  constexpr size_t kTypeAt = 8, kFlagsAt = 20, kChallengeAt = 24, kShortestSize = 32;
  constexpr size_t kInfoSizeAt = 40, kInfoOffsetAt = 44, kSizeWithInfo = 48;
  if (message.size() < kShortestSize ||
      !std::ranges::equal(message.first(kSignature.size()), kSignature) ||
      number_in(message.subspan(kTypeAt, 4)) != kChallenge) {
    return std::nullopt;
  }
  Challenge challenge{.flags = static_cast<uint32_t>(number_in(message.subspan(kFlagsAt, 4))),
                      .server_challenge = message.subspan(kChallengeAt, 8)};
  if ((challenge.flags & kTargetInfo) != 0 && message.size() >= kSizeWithInfo) {
    const uint64_t size = number_in(message.subspan(kInfoSizeAt, 2));
    const uint64_t offset = number_in(message.subspan(kInfoOffsetAt, 4));
    if (offset + size > message.size()) return std::nullopt;
    challenge.target_info = message.subspan(offset, size);
  }
  return challenge;
}

// The target information is a row of {id, size, value}.
std::optional<uint64_t> server_time(View target_info) {
  constexpr uint64_t kEndOfList = 0, kTimestamp = 7;
  constexpr size_t kPairHeader = 4;
  for (View rest = target_info; rest.size() >= kPairHeader;) {
    const uint64_t id = number_in(rest.first(2));
    const uint64_t size = number_in(rest.subspan(2, 2));
    rest = rest.subspan(kPairHeader);
    if (id == kEndOfList || size > rest.size()) break;
    if (id == kTimestamp && size == sizeof(uint64_t)) return number_in(rest.first(size));
    rest = rest.subspan(size);
  }
  return std::nullopt;
}

// ---- The responses. A hash that cannot be computed is empty.

Bytes md4(View data) {
  Bytes hash(kHashSize);
  const int done = EVP_Q_digest(legacy_crypto_context(), "MD4", nullptr, data.data(), data.size(),
                                hash.data(), nullptr);
  return done == 1 ? hash : Bytes{};
}

Bytes hmac_md5(View key, View data) {
  Bytes hash(kHashSize);
  const bool done = !key.empty() && EVP_Q_mac(legacy_crypto_context(), "HMAC", nullptr, "MD5",
                                              nullptr, key.data(), key.size(), data.data(),
                                              data.size(), hash.data(), hash.size(), nullptr);
  return done ? hash : Bytes{};
}

Bytes response_key(const NtlmIdentity& identity) {
  return hmac_md5(md4(wire_form(utf16(identity.password))),
                  wire_form(upper_case(utf16(identity.user)) + utf16(identity.domain)));
}

// Both responses are what the client chose, behind the proof that it knows the key.
Bytes respond(View key, const Challenge& challenge, View chosen) {
  return join({hmac_md5(key, join({challenge.server_challenge, chosen})), chosen});
}

Bytes client_blob(const Challenge& challenge, const NtlmNonce& nonce, uint64_t time) {
  constexpr std::array<uint8_t, 8> kVersions{1, 1};
  constexpr std::array<uint8_t, 4> kReserved{};
  return join({kVersions, little_endian(time, 8), nonce.client_challenge, kReserved,
               challenge.target_info, kReserved});
}

// ---- Messages

// Says where in a message one of its fields lies.
Bytes field_descriptor(size_t size, size_t offset) {
  return join({little_endian(size, 2), little_endian(size, 2), little_endian(offset, 4)});
}

std::optional<NtlmToken> lay_out_authenticate(uint32_t flags, std::initializer_list<View> fields) {
  constexpr size_t kHeaderSize = 64;
  Bytes header = join({kSignature, little_endian(kAuthenticate, 4)});
  Bytes payload;
  for (const View field : fields) {
    if (field.size() > UINT16_MAX) return std::nullopt;
    append(header, field_descriptor(field.size(), kHeaderSize + payload.size()));
    append(payload, field);
  }
  return join({header, little_endian(flags, 4), payload});
}

std::optional<NtlmNonce> fresh_nonce() {
  using Ticks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;
  constexpr std::chrono::seconds kFrom1601To1970{11'644'473'600};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  NtlmNonce nonce{.time = (std::chrono::duration_cast<Ticks>(now) + kFrom1601To1970).count()};
  if (RAND_bytes(nonce.client_challenge.data(), nonce.client_challenge.size()) != 1) return {};
  return nonce;
}

}  // namespace

NtlmToken ntlm_negotiate_message() {
  const Bytes unnamed = field_descriptor(0, 0);  // neither domain nor workstation
  return join(
      {kSignature, little_endian(kNegotiate, 4), little_endian(kOffered, 4), unnamed, unnamed});
}

std::optional<NtlmToken> ntlm_authenticate_message(const NtlmIdentity& identity,
                                                   View challenge_message, const NtlmNonce& nonce) {
  const auto challenge = parse_challenge(challenge_message);
  const Bytes key = response_key(identity);
  if (!challenge || key.empty()) return std::nullopt;

  // A server that names its time expects no LM response.
  const auto time = server_time(challenge->target_info);
  const Bytes lm = time ? Bytes(kLmResponseSize) : respond(key, *challenge, nonce.client_challenge);
  const Bytes nt =
      respond(key, *challenge, client_blob(*challenge, nonce, time.value_or(nonce.time)));

  const bool unicode = (challenge->flags & kUnicode) != 0;
  const auto text = [unicode](const std::string& value) {
    return unicode ? wire_form(utf16(value)) : Bytes(value.begin(), value.end());
  };
  const uint32_t flags = challenge->flags & (kOffered | kTargetInfo) & ~(unicode ? kOem : 0);
  const View no_session_key;
  return lay_out_authenticate(flags, {lm, nt, text(identity.domain), text(identity.user),
                                      text(identity.workstation), no_session_key});
}

std::optional<NtlmToken> NTLM_BuildToken(const std::string& user, const std::string& password,
                                         const std::string& domain, View challenge_message) {
  if (user.empty()) return std::nullopt;
  if (challenge_message.empty()) return ntlm_negotiate_message();
  const auto nonce = fresh_nonce();
  if (!nonce) return std::nullopt;
  const std::string machine = workstation_name();
  return ntlm_authenticate_message({user, password, domain.empty() ? machine : domain, machine},
                                   challenge_message, *nonce);
}

}  // namespace yrn
