// The gateway's answer to a request for a file key.

#include "base/bytes.h"
#include "files/keys/key_reply.h"
#include "files/keys/user_key.h"
#include "fuzz/harness.h"

namespace yrn::test {
namespace {

void run(Input input) {
  // The text and the key in the reply are views into these bytes, which must therefore outlive the
  // checks.
  const Bytes bytes = input.rest();
  const std::string_view text = text_of(bytes);
  // The result is not judged; the call is there for the sanitizers.
  FSM_GetElementValue(text, "errorcode");
  const std::optional<KeyReply> reply = FSM_ParseUserKey(text);
  if (!reply) return;
  expect(!reply->key.empty() && reply->key.size() <= sizeof(FsmKey), "the key fits its record");
  // Strictly inside, since at least a tag stands on either side of the key.
  expect(reply->key.begin() > text.begin() && reply->key.end() < text.end(), "it is in the text");
}

std::vector<Bytes> seeds() {
  return {to_bytes("<KeyIndex>1</KeyIndex><KeyCycle>-2</KeyCycle><KeyCenter>2147483647</KeyCenter>"
                   "<ExpireTime>60</ExpireTime><userkey a=\"b\">0123456789abcdef</userkey>"),
          to_bytes("<errorcode>3</errorcode>")};
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, nullptr, run};

}  // namespace yrn::test
