// The sixteen interface types and the slot layout.

#include "net/iface/types.h"

namespace yrn {
namespace {

constexpr uint32_t kSlotNumberText = 40;
constexpr uint32_t kAdaptorNumberText = 41;

constexpr std::array<char, 32> word(const char* text) {
  std::array<char, 32> out{};
  for (size_t i = 0; text[i] != '\0' && i + 1 < out.size(); ++i) out[i] = text[i];
  return out;
}

constexpr IF_SLOT_LAYOUT_S kAdaptor{{}, 3, kAdaptorNumberText};

constexpr std::array<IF_SLOT_LAYOUT_S, 16> kAdaptors{
    kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor,
    kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor, kAdaptor,
};

constexpr IF_SLOT_LAYOUT_S kSlotLayout{kAdaptors, 16, kSlotNumberText};

// clang-format off
constexpr std::array<IF_TYPE_INFO_S, kIfTypeRows> kTypes{{
    //  full name               short     code  attr  number          sub-interface    channel       texts
    {word("Async"),            word("Asy"),     2, 0x40, {0, 16, 16},     {0, 1024, 1024}, {0, 1024, 1024}, 0, 20, 0},
    {word("Atm"),              word("Atm"),     8, 0x44, {0, 8, 8},       {1, 1024, 1024}, {0, 2047, 2048}, 1, 21, 0},
    {word("Bri"),              word("Bri"),     3, 0x40, {0, 0, 0},       {0, 0, 0},       {0, 2, 3},       3, 3, 0},
    {word("Console"),          word("Console"), 0, 0x00, {0, 0, 1},       {0, 0, 0},       {0, 0, 0},       4, 4, 0},
    {word("E1 "),              word("E1 "),     7, 0x20, {0, 16, 16},     {0, 1024, 1024}, {0, 32, 32},     6, 25, 0},
    {word("Ethernet"),         word("Eth"),     0, 0x44, {0, 16, 16},     {1, 4096, 1024}, {0, 0, 0},       7, 26, 0},
    {word("GroupE"),           word("GroupE"), 10, 0x40, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       11, 30, 0},
    {word("InLoopBack"),       word("InLoop"), 33, 0x02, {0, 1, 1},       {0, 0, 0},       {0, 0, 0},       10, 29, 0},
    {word("Serial"),           word("S"),       1, 0x44, {0, 16, 16},     {1, 1024, 1024}, {0, 31, 32},     12, 31, 31},
    {word("Pos"),              word("Pos"),    13, 0x44, {0, 16, 16},     {1, 1024, 1024}, {0, 32, 32},     13, 32, 32},
    {word("Virtual-Template"), word("VT"),      6, 0x4A, {0, 1023, 1024}, {0, 0, 0},       {0, 8191, 8192}, 16, 35, 0},
    {word("Virtual-Ethernet"), word("VE"),     12, 0x48, {0, 1023, 1024}, {1, 1024, 1024}, {0, 31, 32},     17, 36, 0},
    {word("GigabitEthernet"),  word("GE"),     14, 0x44, {0, 4, 4},       {1, 4096, 1024}, {0, 0, 0},       8, 27, 0},
    {word("Aux"),              word("Aux"),    11, 0x40, {0, 1, 1},       {0, 0, 0},       {0, 0, 0},       2, 22, 0},
    {word("NULL"),             word("NULL"),   15, 0x42, {0, 0, 1},       {0, 0, 0},       {0, 0, 0},       18, 37, 0},
    {word("LoopBack"),         word("Loop"),   16, 0x4A, {0, 1023, 1024}, {0, 0, 0},       {0, 0, 0},       19, 38, 0},
}};
// clang-format on

constexpr IF_TYPE_TABLE_S kTable{1, &kSlotLayout, kIfTypeRows, kIfTypeRows, kTypes};

}  // namespace

const IF_TYPE_TABLE_S& if_type_table() { return kTable; }

const IF_TYPE_INFO_S& if_type_row(IfTypeRow row) { return kTypes[static_cast<uint32_t>(row)]; }

}  // namespace yrn
