// The caller's side of a send or receive: its buffers, and how far the call has come in them.

#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "net/socket/types.h"

namespace yrn {

enum class Direction { kRead, kWrite };  // to the caller, from the caller

struct Transfer {
  // Nothing for a negative count, a missing buffer, or lengths that sum to more than an int32_t.
  static std::optional<Transfer> over(const SockIovec* iov, int32_t count, Direction direction);

  const SockIovec* pstIov = nullptr;  // the current element; the caller's array is never changed
  uint32_t element_offset = 0;
  uint32_t ulOffset = 0;  // bytes moved
  int32_t iResid = 0;     // bytes still to move
  Direction ulRw = Direction::kRead;

  // Steps over the next contiguous bytes, at least one and at most `limit`, and returns them.
  // There must be a residue.
  MutableBytes take(size_t limit);

  // What a call answers that ended with `error`: bytes that have moved cannot be taken back, so
  // they are reported unless the error ends the conversation anyway.
  int32_t outcome(int32_t error) const;
};

// Copies between the transfer and `bytes`, in its direction, until either is used up.
void SOCK_UioMove(Transfer& transfer, MutableBytes bytes);

}  // namespace yrn
