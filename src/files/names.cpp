#include "files/names.h"

#include <algorithm>
#include <vector>

#include "files/base64.h"
#include "files/blocks.h"
#include "files/keys/cipher.h"
#include "files/keys/key_tools.h"
#include "files/log.h"
#include "files/results.h"
#include "files/state.h"

namespace yrn {
namespace {

// What the padding of a Base64 text can add to its decoded length.
constexpr size_t kMaxBase64Padding = 2;

int32_t encipher_name(const FsmKey& key, std::string_view plain, std::string& stored) {
  if (plain.size() > kFsmMaxPath) return kFsmBadName;
  std::vector<uint8_t> blocks(block_ceiling(static_cast<uint32_t>(plain.size())));
  std::ranges::copy(plain, blocks.begin());
  if (const int32_t error = FSM_Tool_AesEncrypt(key, {}, blocks, blocks)) return error;
  stored = FSM_Tool_Base64Encode(blocks);
  return stored.size() <= kFsmMaxPath ? kFsmOk : kFsmBadName;
}

int32_t decipher_name(const FsmKey& key, std::string_view stored, std::string& plain) {
  auto blocks = FSM_Tool_Base64Decode(stored);
  if (!blocks || blocks->size() < kFsmBlockSize) {
    DIAG_ERR("FSM_Tool_DecFolder => b64decode: in<%s>, len<%zu>", std::string(stored).c_str(),
             stored.size());
    return kFsmBadName;
  }
  blocks->resize(block_floor(static_cast<uint32_t>(blocks->size())));
  if (const int32_t error = FSM_Tool_AesDecrypt(key, {}, *blocks, *blocks)) return error;
  plain = field_text(text_of(*blocks));
  return kFsmOk;
}

using NameCoder = int32_t (*)(const FsmKey& key, std::string_view from, std::string& to);

int32_t code_names(NameCoder code, const FsmKey& key, std::string_view path, std::string& output) {
  output.clear();
  for (auto name = FSM_Tool_StrTok(path, "/"); !name.empty(); name = FSM_Tool_StrTok(path, "/")) {
    std::string coded;
    if (const int32_t error = code(key, name, coded)) return error;
    if (!output.empty()) output += '/';
    output += coded;
  }
  return kFsmOk;
}

int32_t code_under_name_key(NameCoder code, std::string_view path, std::string& output) {
  FsmUserKey name_key;
  if (const int32_t error = FSM_Tool_AchieveKey(name_key)) return error;
  return code_names(code, name_key.key, path, output);
}

std::string_view skip(std::string_view text, std::string_view letters) {
  return text.substr(std::min(text.find_first_not_of(letters), text.size()));
}

}  // namespace

std::string_view FSM_Tool_StrTok(std::string_view& rest, std::string_view delimiters) {
  rest = skip(rest, delimiters);
  const std::string_view token = rest.substr(0, rest.find_first_of(delimiters));
  rest.remove_prefix(token.size());
  return token;
}

std::string_view FSM_Tool_SkipSlashes(std::string_view path) { return skip(path, "/"); }

bool may_be_enciphered(std::string_view name) {
  if (name.size() % FSM_Tool_Base64EncodeLen(1) != 0) return false;
  if (FSM_Tool_Base64DecodeLen(name.size()) % kFsmBlockSize <= kMaxBase64Padding) return true;
  FSM_NOTICE("FSM_Tool_Base64DecodeLen %%16 > 2");
  return false;
}

int32_t decipher_names(const FsmKey& key, std::string_view stored, std::string& plain) {
  return code_names(decipher_name, key, stored, plain);
}

int32_t FSM_Tool_EncFolder(std::string_view plain, std::string& stored) {
  if (plain.empty()) return kFsmBadLength;
  FSM_DEBUG("FSM_Tool_EncFolder => [START]: FSM_Tool_AchieveKey(0)");
  return code_under_name_key(encipher_name, plain, stored);
}

int32_t FSM_Tool_DecFolder(std::string_view stored, std::string& plain) {
  if (stored.empty()) return kFsmBadArgument;
  return code_under_name_key(decipher_name, stored, plain);
}

}  // namespace yrn
