// The interfaces' configuration text: the section head of each interface section and the lines
// of its settings, and their registration for the interface section types. Built by whichever
// task assembles or stores a section; each builder takes the global section while it reads the
// record.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/iface/interface.h"

namespace yrn {

inline constexpr uint32_t kIfModuleSectionHead = 0x500000;
inline constexpr uint32_t kIfModuleBuildRun = 0x500001;

// Each answers 0 with the text (or none, `text` null, when nothing differs from the defaults),
// or 1 for a name that finds no interface or does not parse.
uint32_t IFC_BuildSectionHead(std::string_view section, char*& text);
uint32_t IFC_BuildRun(std::string_view section, char*& text);

// The same texts as strings; empty for none.
std::string if_section_head(std::string_view name);
std::string if_settings_text(std::string_view name);

// The E1 controller's timeslot lines: "\r\n pri-set ..." or one "\r\n channel-set ..." per group.
uint32_t IFC_BuildTimeSlotText(const IFNET_S* controller, std::string& out);

// The MTU that the creator of a type row gives; 0 for a row without an MTU setting.
uint32_t IFC_CreatorMtu(uint32_t row);

void IFC_RegSectionHeads();
void IFC_RegBuildRun();

}  // namespace yrn
