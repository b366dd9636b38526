/*
 * Checks a caller's scattered buffers once, then walks them as one run of bytes. Transfer::over
 * fixes the total, SOCK_UioMove copies piece by piece through take, and outcome turns the progress
 * made into the call's answer. In take, ulOffset grows by exactly what iResid loses, so their sum
 * stays the checked total.
 */
#include "net/socket/transfer.h"

#include <algorithm>
#include <array>
#include <span>

#include "net/socket/errors.h"

namespace yrn {

std::optional<Transfer> Transfer::over(const SockIovec* iov, int32_t count, Direction direction) {
  if (count < 0 || (count > 0 && !iov)) return std::nullopt;
  int64_t total = 0;
  for (const SockIovec& element : std::span(iov, count)) {
    total += element.length;
    // Tested after each element, so the 64-bit sum cannot itself overflow. An empty element may
    // have a null base.
    if (total > INT32_MAX || (element.length > 0 && !element.base)) return std::nullopt;
  }
  return Transfer{.pstIov = iov, .iResid = static_cast<int32_t>(total), .ulRw = direction};
}

MutableBytes Transfer::take(size_t limit) {
  // Skips used-up and zero-length elements. Only a residue guarantees that a further element
  // exists, hence the precondition.
  while (element_offset == pstIov->length) {
    ++pstIov;
    element_offset = 0;
  }
  const MutableBytes rest = mutable_bytes_at(pstIov->base, pstIov->length).subspan(element_offset);
  const auto length = static_cast<uint32_t>(std::min(limit, rest.size()));
  element_offset += length;
  ulOffset += length;
  iResid -= static_cast<int32_t>(length);
  return rest.first(length);
}

int32_t Transfer::outcome(int32_t error) const {
  static constexpr std::array kPassing{kERestart,    kEIntr,     kEWouldBlock, kEInProgress,
                                       kEWaitFailed, kEBlocking, kENoBufs};
  // After 500 bytes, kEWouldBlock answers 500; with none moved it answers the error. An error
  // outside the list is returned even after progress.
  const bool cut_short = ulOffset > 0 && std::ranges::count(kPassing, error) > 0;
  return error == 0 || cut_short ? static_cast<int32_t>(ulOffset) : error;
}

void SOCK_UioMove(Transfer& transfer, MutableBytes bytes) {
  while (!bytes.empty() && transfer.iResid > 0) {
    const MutableBytes piece = transfer.take(bytes.size());
    if (transfer.ulRw == Direction::kRead) {
      std::memcpy(piece.data(), bytes.data(), piece.size());
    } else {
      std::memcpy(bytes.data(), piece.data(), piece.size());
    }
    bytes = bytes.subspan(piece.size());
  }
}

}  // namespace yrn
