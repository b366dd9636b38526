// The storage device of the saved configuration, and the semaphore over its writes.

#include "console/config_file/storage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "os/task.h"

namespace yrn {
namespace {

// The empty device's write takes as long as a write to flash would.
constexpr uint32_t kEmptyWriteMs = 500;

constinit Slot<uint32_t(uint32_t, uint32_t, uint8_t*)> g_read;
constinit Slot<uint32_t(uint32_t, uint32_t, const uint8_t*)> g_write;
constinit std::atomic<uint32_t> g_semaphore{0};

}  // namespace

Slot<uint32_t(uint32_t, uint32_t, uint8_t*)>& cfm_device_read() { return g_read; }
Slot<uint32_t(uint32_t, uint32_t, const uint8_t*)>& cfm_device_write() { return g_write; }

uint32_t CFM_ReadDevice(uint32_t length, uint32_t offset, uint8_t* buffer) {
  // Success with the buffer untouched, so a caller has to initialise the buffer before reading.
  if (!g_read) return kDeviceOk;
  return g_read(length, offset, buffer);
}

uint32_t CFM_WriteDevice(uint32_t length, uint32_t offset, const uint8_t* buffer) {
  if (!g_write) {
    VOS_T_Delay(kEmptyWriteMs);
    return kDeviceOk;
  }
  return g_write(length, offset, buffer);
}

uint32_t cfm_read_saved_header(SavedHeader& header) {
  // Zeroed so that an empty device reads as length 0, nothing saved.
  uint8_t bytes[kSavedHeaderBytes]{};
  const uint32_t result = CFM_ReadDevice(kSavedHeaderBytes, 0, bytes);
  if (result != kDeviceOk) return result;
  uint32_t words[kSavedHeaderBytes / sizeof(uint32_t)];
  // Copied into words because the byte array need not be aligned for them; the words are in the
  // machine's byte order.
  std::memcpy(words, bytes, sizeof words);
  header.length = static_cast<int32_t>(words[0]);
  // Word 2 is bytes 8 to 11. With the marker there the text starts at byte 16, otherwise at byte
  // 4, right after the length.
  header.text_offset = words[2] == kSavedHeaderMarker ? kSavedHeaderBytes : kSavedLengthBytes;
  header.first_byte = bytes[0];
  // An accepted length is below 0x80000, so its top byte is zero and this is true; four characters
  // of plain text such as "#abc" give false.
  header.word_has_nul = std::find(bytes, bytes + kSavedLengthBytes, 0) != bytes + kSavedLengthBytes;
  return kDeviceOk;
}

uint32_t cfm_storage_semaphore() { return g_semaphore.load(); }
void cfm_set_storage_semaphore(uint32_t semaphore) { g_semaphore.store(semaphore); }

}  // namespace yrn
