// The texts of "display interface" and "display controller": one interface's or controller's
// state, description, MTU and hold timer with the sections that its layers fill, the walk over
// the interfaces of one type in name order, and the two hidden debug listings. Runs in the task
// that delivers the command; each record is found and read in one hold of the global section and
// the text is written outside it.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/iface/interface.h"
#include "net/iface/name_tree.h"

namespace yrn {

inline constexpr uint32_t kIfcShowStopped = 2;
inline constexpr size_t kIfDetailSize = 4200;
inline constexpr size_t kControllerDetailSize = 2000;

// What a section builder is handed: whose text, in which language, into how much room.
struct IFC_SHOW_INFO_S {
  uint32_t ulIfIndex = 0;
  uint32_t ulLanguage = 0;  // 0 English, 1 Chinese
  std::string* pBuffer = nullptr;
  uint32_t ulSize = 0;
};

// Each appends to the request's buffer: 0, or 1 for a missing request or interface, an
// invisible interface or an E1 channel set whose controller is missing.
uint32_t IFC_GetIfDetail(uint32_t if_index, IFC_SHOW_INFO_S& request);
uint32_t IFC_GetControllerDetail(uint32_t if_index, IFC_SHOW_INFO_S& request);
uint32_t IFC_ListBundleMembers(uint32_t if_index, IFC_SHOW_INFO_S& request);

// Call them in the hold of the global section that found the record: the text is made in it and
// written with the section given up, so another task may delete the record meanwhile and the
// caller finds it again (by its index) before it uses it once more.
// 0 shown (or skipped: Temporary or invisible), 1 no interface, 2 stopped.
uint32_t IFC_ShowIfInfo(const IFNET_S* ifnet, uint32_t terminal);
// 0 shown or skipped, 1 no interface or stopped.
uint32_t IFC_ShowControllerInfo(const IFNET_S* ifnet, uint32_t terminal);

// "display this interface": the interface of the view's index, by the controller display when its
// type is a controller's. 1 when the index names no interface.
uint32_t IFC_ShowThisInterface(uint32_t if_index, uint32_t terminal);

// 1 when the type's node was walked, 0 for a name that gives no node.
uint32_t IFC_ShowIfsOfType(std::string_view type_name, uint32_t terminal, bool controller);
// Call it in the hold that found the node: it reads the node's interfaces at once and then shows
// each one that is still there. 0 for a null node, 1 done, 2 stopped.
uint32_t IFC_ShowTreeNode(const IF_TREE_NODE_S* node, uint32_t terminal, bool controller);

void IFC_ShowAllIfLink(uint32_t terminal);
void IFC_ShowSlotStatus(uint32_t terminal);
// The texts of the two listings, which the two calls above write.
std::string if_all_link_text();
std::string if_slot_status_text();

// 'aaaa-bbbb-cccc' in lower-case hexadecimal.
std::string IFC_FormatMacAddr(const std::array<uint8_t, 6>& address);

}  // namespace yrn
