// Stored files with a hostile tail, and the file calls on those that open. Stored names too.
//
// What a file gives when it is opened is taken as its content. From then on it must behave like a
// plain file with those bytes, also across a close.

#include <fcntl.h>

#include <array>
#include <filesystem>
#include <optional>

#include "files/calls.h"
#include "files/keys/cipher.h"
#include "files/keys/key_service.h"
#include "files/names.h"
#include "files/settings.h"
#include "files/tail.h"
#include "fuzz/harness.h"
#include "os/kernel/sdk_state.h"
#include "support/descriptor.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

// An input holds a step's number modulo kCount, so a new or moved member changes what stored
// inputs mean.
enum class Do : uint8_t {
  // These add to the stored file while it is not open.
  kStoreBytes,
  kStoreTail,  // one that proves the key, and is then damaged
  // The application.
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kResize,
  kClose,
  kDecipherName,
  kCount
};

// Counts, seek targets and new sizes are drawn modulo this, so they run from 0 to 4999.
constexpr size_t kLargestTransfer = 5000;

// It is filled by set_up and not at static initialization, and then lives as long as the process.
std::optional<TempDir> work_dir;
std::string plain_path;
std::string host_path;
FsmKey key;

// The first four operand bytes are the plaintext length, the rest pairs of an offset and the bits
// to flip there. The seed "00000028 0800" claims 40 bytes, and its one pair flips nothing, so that
// tail stays whole. A last offset without its partner flips nothing either, as the missing byte
// reads as 0.
Bytes tail_from(Input& in) {
  FsmFileTail tail{.ulKeyInfoHashLen = sizeof(Md5Digest), .plaintext_length = in.u32()};
  FSM_Tool_MD5(ByteView(key).first(kFsmKeyLength), tail.aucKeyInfoHash);
  std::array<uint8_t, kFsmTailSize> bytes;
  encode_tail(tail, bytes);
  while (!in.empty()) {
    const size_t offset = in.u8() % bytes.size();
    bytes[offset] ^= in.u8();
  }
  return {bytes.begin(), bytes.end()};
}

// Keeps a plain model, content_ and position_, beside the real file and compares the two after the
// calls. One session serves one input.
class Session {
 public:
  ~Session() {
    close();
    // The next input must not find this one's stored bytes. The handle is closed first, so that a
    // close cannot write to the path after the removal.
    std::filesystem::remove(host_path);
  }

  // A step that does not fit the state is passed over: an open file takes only the steps of use(),
  // a closed one only an open or an addition to its stored bytes. Deciphering a name needs no file
  // and works in both.
  void play(Do step, Input& in) {
    if (step == Do::kDecipherName) {
      std::string plain;
      decipher_names(key, text_of(in.rest()), plain);
    } else if (file_ != nullptr) {
      use(step, in);
    } else if (step == Do::kOpen) {
      open(in.u8() % 2 == 0);
    } else if (step == Do::kStoreBytes || step == Do::kStoreTail) {
      write_file(host_path, read_file(host_path) +
                                to_text(step == Do::kStoreTail ? tail_from(in) : in.rest()));
      // The longer file may open with other content or be refused, so the old content no longer
      // binds the next open.
      content_.reset();
    }
  }

 private:
  void open(bool as_stream) {
    const std::string stored = read_file(host_path);
    as_stream_ = as_stream;
    file_ =
        as_stream ? yrn_fopen(plain_path.c_str(), "r+") : yrn_open(plain_path.c_str(), O_RDWR, 0);
    if (file_ == nullptr) {
      // Refusal is allowed only while content_ is empty, that is, before the first successful open
      // or after bytes were stored.
      expect(!content_, "a file that was sound opens again");
      expect(read_file(host_path) == stored, "a file that is refused stays as it was");
      return;
    }
    uint32_t size = 0;
    expect(yrn_fgetsize(file_, &size) == 0 && size <= stored.size(), "no more than is stored");
    const Bytes found = read(size);
    expect(found.size() == size, "the whole length can be read");
    expect(yrn_getfilesize(plain_path.c_str()) == static_cast<int32_t>(size), "the sizes agree");
    expect(!content_ || found == content_, "the content outlives a close");
    content_ = found;
    // Reading the whole content has moved the file's position to its end, and the model follows.
    position_ = size;
  }

  void close() {
    if (file_ == nullptr) return;
    // The handle must go to the close function that matches its open. file_ is cleared before the
    // result is checked.
    expect((as_stream_ ? yrn_fclose : yrn_fdclose)(std::exchange(file_, nullptr)) == 0,
           "it closes");
  }

  // Shrinks the buffer to the count that the call returns, so a short read shows as a shorter
  // result.
  Bytes read(size_t count) {
    Bytes bytes(count);
    bytes.resize(yrn_read(file_, bytes.data(), bytes.size()));
    return bytes;
  }

  void use(Do step, Input& in) {
    Bytes& content = *content_;
    const size_t count = in.u16() % kLargestTransfer;
    if (step == Do::kRead) {
      // The expected bytes stop at the end of the content: with 40 bytes and the position at 21, a
      // read of 256 expects 19. subspan needs position_ within the content, which the seek and
      // resize steps ensure by clamping.
      const Bytes expected = Input(View(content).subspan(position_)).copy(count);
      expect(read(count) == expected, "a read gives the content");
      position_ += expected.size();
    } else if (step == Do::kWrite) {
      const Bytes bytes = pattern(count, position_);
      expect(yrn_write(file_, bytes.data(), count) == count, "a write stores all");
      // A write inside the content leaves its length alone, one across the end extends it. The
      // room must be there before the copy.
      content.resize(std::max(content.size(), position_ + count));
      std::ranges::copy(bytes, content.begin() + position_);
      position_ += count;
    } else if (step == Do::kSeek) {
      yrn_lseek(file_, count, SEEK_SET);
      // The model takes a seek past the end to stop at the end. The call's own result is not
      // looked at; a different position would show in the next read or write.
      position_ = std::min(count, content.size());
    } else if (step == Do::kResize) {
      expect(yrn_ftruncate(file_, count) == 0, "the size changes");
      // Growth adds zeros here, so the file must read as zeros there too.
      content.resize(count);
      position_ = std::min(position_, count);
    } else if (step == Do::kClose) {
      close();
    }
  }

  FsmFileHandle* file_ = nullptr;
  bool as_stream_ = false;
  // Set whenever file_ is, which use() relies on when it dereferences it.
  std::optional<Bytes> content_;
  size_t position_ = 0;
};

void run(Input input) {
  Session session;
  for_each_step<Do>(input, [&](Do step, Input& operands) { session.play(step, operands); });
  // for_each_step worked on a copy, so `input` still stands at its start, and its own first bytes
  // choose the mode of the last open. That open checks that the content outlived the close.
  session.play(Do::kClose, input);
  session.play(Do::kOpen, input);
}

void set_up() {
  plain_path = work_dir.emplace() / "file";
  std::array<char, kFsmMaxPath + 1> path{};
  sdk_state().environment = EnvironmentState::kReady;
  // The order matters: the key is fetched after it has been set, and the host path is asked for
  // once the environment is up.
  require(YRN_API_FileEncInitEnv(work_dir->path().c_str()) == 0 &&
              YRN_API_SetSteadyKey("alice", "terminal") == 0 && FSM_GetSteadyKey(key) == 0 &&
              YRN_API_GetEncFilePath(plain_path.c_str(), path.data(), path.size()) == 0,
          "start the file layer");
  host_path = path.data();
}

std::vector<Bytes> seeds() {
  const Step<Do> blocks{Do::kStoreBytes, pattern(48)};
  return {
      encode_steps<Do>({blocks,
                        {Do::kStoreTail, "00000028 0800"},
                        {Do::kOpen},
                        {Do::kSeek, "0011"},
                        {Do::kWrite, "0004"},
                        {Do::kRead, "0100"},
                        {Do::kResize, "0500"},
                        {Do::kClose}}),
      encode_steps<Do>({blocks, {Do::kOpen, "01"}, {Do::kWrite, "0400"}, {Do::kResize, "0003"}}),
      encode_steps<Do>({{Do::kDecipherName, to_bytes("AAAAAAAAAAAAAAAAAAAAAA==/b")}}),
  };
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, set_up, run, true};

}  // namespace yrn::test
