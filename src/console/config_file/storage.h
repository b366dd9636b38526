// The storage device that keeps the saved configuration, and its layout. The device is a slot: the
// library's own is empty (a read transfers nothing, a write only waits), and a test may fill it
// with one backed by a file. Writes are serialised by the storage semaphore, which the
// configuration-file task makes; the start-up reader reads without it.

#pragma once

#include <cstdint>
#include <span>

#include "base/slot.h"

namespace yrn {

// The saved layout: a length word, then the text. Readers take a 16-byte header in which word 2
// may mark a text that starts after the header.
inline constexpr uint32_t kSavedLengthBytes = 4;
inline constexpr uint32_t kSavedHeaderBytes = 16;
inline constexpr uint32_t kSavedHeaderMarker = 0x123;
inline constexpr uint32_t kSavedTextLimit = 0x80000;  // a length of this or more is refused

inline constexpr uint32_t kDeviceOk = 0;

// The device: each reads or writes `length` bytes at a byte offset, giving 0 on success or the
// device's error. A read that transfers less leaves the rest of the buffer as it was. While a slot
// is empty the device is the empty one.
Slot<uint32_t(uint32_t length, uint32_t offset, uint8_t* buffer)>& cfm_device_read();
Slot<uint32_t(uint32_t length, uint32_t offset, const uint8_t* buffer)>& cfm_device_write();

uint32_t CFM_ReadDevice(uint32_t length, uint32_t offset, uint8_t* buffer);
uint32_t CFM_WriteDevice(uint32_t length, uint32_t offset, const uint8_t* buffer);

// The 16-byte header as the readers take it: a zeroed header when the device transfers nothing.
struct SavedHeader {
  int32_t length;  // 0: nothing saved; negative: damaged, as no save or reset writes one
  uint32_t text_offset;
  uint8_t first_byte;  // '#', CR or LF: the device may hold plain text without header
  bool word_has_nul;   // among the length word's four bytes: then it is no plain text
};
// 0 and the header, or the device's error.
uint32_t cfm_read_saved_header(SavedHeader& header);

// The storage semaphore: made by the configuration-file task, 0 until then.
uint32_t cfm_storage_semaphore();
void cfm_set_storage_semaphore(uint32_t semaphore);

}  // namespace yrn
