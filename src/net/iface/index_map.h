// The constant interface-index map: with the switch on, an interface gets the index that its name
// had before the restart. The map keeps {name, index} records, which are saved and restored as a
// byte buffer by the platform's private-data service, and a look-up by parsed name. The calls
// take the global section; the save and restore yield between records.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/iface/interface.h"
#include "net/iface/names.h"

namespace yrn {

inline constexpr uint32_t kIfMapHeadSize = 16;
inline constexpr uint32_t kIfMapRecordRoom = 56;  // index, length and a name of up to 47 bytes
inline constexpr uint32_t kIfMapDefaultMax = 65535;
inline constexpr uint32_t kIfMapPhase = 1;

struct IF_MAP_RECORD_S {
  std::array<char, 48> szName{};
  uint32_t ulIfIndex = 0;
};

struct IF_MAP_ENTRY_S {
  uint32_t ulValid = 1;
  uint32_t ulIfIndex = 0;
  uint32_t ulNumber = 0;  // the name's last number
  std::array<char, 48> szName{};
};

// The switch and the modes, which the "ifindex constant" commands set.
struct IfMapSettings {
  uint32_t on = 0;
  uint32_t sub_mode = 0;
  uint32_t next_sub_mode = 0;
  uint32_t max_saved = kIfMapDefaultMax;
};
IfMapSettings IF_MapGetSettings();
void IF_MapSetSettings(const IfMapSettings& settings);
bool IF_MapIsOn();

// The private-data callbacks. The buffer of a get comes from the pool; the caller frees it.
uint32_t IF_MapGetData(uint32_t& length, uint8_t*& buffer, uint32_t phase);
uint32_t IF_MapBuildData(uint8_t*& buffer, uint32_t& length);
uint32_t IF_MapPutData(uint32_t length, const uint8_t* buffer, uint32_t phase);
// Reads one record and moves `rest` past it: 0, or 1 for a record that does not fit.
uint32_t IF_MapTakeRecord(std::span<const uint8_t>& rest, std::array<char, 48>& name,
                          uint32_t& index);

uint32_t IF_MapAddRecord(std::string_view name, uint32_t index);
uint32_t IF_MapGetRecord(uint32_t position, std::array<char, 48>& name, uint32_t& index);
uint32_t IF_MapGetCount(uint32_t& count);
uint32_t IF_MapReset();
void IF_MapFree();

uint32_t IF_MapInitTree();
// 0; 1 for too many '/' levels, a duplicate or no memory; 2 for a number beyond its level.
uint32_t IF_MapTreeAdd(const IFNAME_S& name, const IFNET_S& ifnet);
uint32_t IF_MapTreeDel(const IFNAME_S& name);
uint32_t IF_MapTreeFind(const IFNAME_S& name, uint32_t& valid, uint32_t& index);
uint32_t IF_MapFindIfIndex(std::string_view name, uint32_t& valid, uint32_t& index);

// Start-up: reserve the index of every record, then make their map entries.
uint32_t IF_MapLoadIndex();
uint32_t IF_MapLoadTree();

}  // namespace yrn
