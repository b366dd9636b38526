// The "cipher" form of a password in a configuration: 16 bytes under DES in ECB mode, as 24
// printable characters. The key is the build setting YRN_PASSWORD_KEY. This is a stored format that
// hides a password from a glance; it is no protection against someone who has the library.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yrn {

inline constexpr size_t kPasswordLength = 16;
inline constexpr size_t kPasswordCipherLength = 24;

// Both are always terminated.
using ClearPassword = std::array<char, kPasswordLength + 1>;
using PasswordCipherText = std::array<char, kPasswordCipherLength + 1>;

// Takes up to 16 characters of `password`. False, and an empty text, if OpenSSL fails.
bool VOS_PasswordEncrypt(const char* password, PasswordCipherText& text);

// Whether the text has the length, the characters and the "!!" tail of a cipher text.
bool VOS_PasswordIsCipher(std::string_view text);

// Deciphers without any check, and gives the start of `password`.
const char* VOS_PasswordDecrypt(std::string_view text, ClearPassword& password);

// Gives 0; or 1, and an empty password, unless the text is a cipher text of printable characters
// other than the blank.
uint32_t VOS_PasswordDecryptEx(std::string_view text, ClearPassword& password);

}  // namespace yrn
