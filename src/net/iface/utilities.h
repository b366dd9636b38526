// Small operations of the interface layer for a build of several boards and for diagnostics:
// byte order of the inter-board message records, a dump of every interface to the information
// center, a print to the console line and the position word of a parsed name. Pure, or (the
// dump) inside the global section.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "net/iface/names.h"

namespace yrn {

// The record kinds of the inter-board messages.
enum class IfMsgRecord { kA, kB, kC, kD, kE, kF, kG, kH };

inline constexpr size_t kIfRecordBSize = 88;
inline constexpr size_t kIfRecordHSize = 20;

// The smallest buffer that holds a record of the kind.
size_t if_record_size(IfMsgRecord kind);

// Swap the record's 16- and 32-bit fields in place; the other bytes stay. A buffer too short for
// the record is left alone. Both directions swap the same fields.
void IF_HtonRecord(IfMsgRecord kind, std::span<uint8_t> record);
void IF_NtohRecord(IfMsgRecord kind, std::span<uint8_t> record);
// `count` consecutive records B; gives the count converted.
size_t IF_HtonRecBArray(std::span<uint8_t> records, size_t count);
size_t IF_NtohRecBArray(std::span<uint8_t> records, size_t count);

// Sends one item per interface: mains in list order, each with its channels and sub-interfaces.
uint32_t IF_DumpIfs();

// Writes at most 511 characters to terminal line 0.
uint32_t IF_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// This board's slot without a '/' level; the first number with one; with more, the first number
// and the second shifted left by 16.
uint32_t IF_PositionOfName(const IFNAME_S* name);

// The hot-plug test: nothing is ever being plugged in here.
uint32_t IF_IsHotPlugging();

}  // namespace yrn
