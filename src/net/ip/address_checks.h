// Masks, and whether an address is fit for an interface.

#pragma once

#include <cstdint>

namespace yrn {

struct IFNET_S;

// In host order. A good mask is a run of 1 to 32 leading ones; a bad one has length 0.
bool IP_IsBadMask(uint32_t mask);
uint32_t IP_MaskToLen(uint32_t mask);

inline constexpr uint32_t kMaskHasGap = 255;

// In network order. The length is kMaskHasGap when a one follows a zero; the mask is 0 for a
// length above 32.
uint32_t IP_MaskLen(uint32_t mask);
uint32_t IP_LenToMask(uint32_t length);

// Whether a host may have this address and mask, both in network order.
bool IP_CheckIfAddr(const IFNET_S& interface, uint32_t address, uint32_t mask);

enum class NewAddress : uint32_t {
  kFine = 0,
  kNoControlBlock = 1,
  kPresent = 14,
  kBroadcast = 16,
  kReserved = 17,
  kOutsideSubnet = 19,
};

// Whether the address, in network order, could join the interface's own.
NewAddress IP_CheckNewIfAddr(const IFNET_S& interface, uint32_t address, bool within_subnet);

}  // namespace yrn
