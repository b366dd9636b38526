#include "files/keys/key_reply.h"

#include <string>

#include "base/numbers.h"
#include "files/keys/user_key.h"
#include "log/log.h"

namespace yrn {
namespace {

constexpr size_t kAbsent = std::string_view::npos;
constexpr size_t kMaxNumberText = 19;

bool read_number(std::string_view text, const std::string& name, std::optional<uint32_t>& number) {
  const std::string opening = '<' + name + '>';
  const size_t start = text.find(opening);
  const size_t end = text.find("</" + name + '>');
  int32_t value = 0;
  if (start != kAbsent && end != kAbsent) {
    const size_t digits = start + opening.size();
    if (end < digits || end - digits > kMaxNumberText) {
      DIAG_ERR("Veldorn login. Resp has a malformed %s!", name.c_str());
      return false;
    }
    VOS_StrToInt(std::string(text.substr(digits, end - digits)).c_str(), value);
  }
  if (value >= 0) number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

std::optional<std::string_view> FSM_GetElementValue(std::string_view text, const char* tag) {
  const size_t start = text.find(std::string("<") + tag);
  const size_t end = text.find(std::string("</") + tag);
  if (start == kAbsent || end == kAbsent) {
    DIAG_ERR("Get element value. Did not find %s%s!", start == kAbsent ? "<" : "</", tag);
    return std::nullopt;
  }
  const size_t bracket = text.find('>', start);
  if (bracket >= end) {
    DIAG_ERR("Get element value. Element %s ends before it begins!", tag);
    return std::nullopt;
  }
  return text.substr(bracket + 1, end - bracket - 1);
}

std::optional<KeyReply> FSM_ParseUserKey(std::string_view text) {
  KeyReply reply;
  if (!read_number(text, "KeyIndex", reply.index) || !read_number(text, "KeyCycle", reply.cycle) ||
      !read_number(text, "KeyCenter", reply.center) ||
      !read_number(text, "ExpireTime", reply.expire_time)) {
    return std::nullopt;
  }
  const std::optional<std::string_view> key = FSM_GetElementValue(text, "userkey");
  if (!key) {
    DIAG_ERR("Veldorn login. Resp did not  contain %s!", "userkey");
    return std::nullopt;
  }
  if (key->empty() || key->size() > sizeof(FsmKey)) {
    DIAG_ERR("Veldorn login. Resp has a userkey of %zu bytes!", key->size());
    return std::nullopt;
  }
  reply.key = *key;
  return reply;
}

}  // namespace yrn
