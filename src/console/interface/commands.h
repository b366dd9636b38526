// The interface module of the configuration plane: its commands, the element callbacks, the
// dispatch of a command message by its group and the handlers. Registration runs in the starter's
// task; the dispatch and the handlers in the task that delivers the command, where they take the
// global section for every step on the interface records.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/cli/elements.h"
#include "console/interface/name_parameters.h"
#include "console/plane/message.h"
#include "net/iface/interface.h"

namespace yrn {

inline constexpr uint32_t kIfModule = 0x500000;
inline constexpr uint32_t kIfcNoGroup = 24;  // the error of a group without handler

uint32_t IFC_RegCmd();
uint32_t IFC_CmdProc(CfgMsg* request, CfgMsg*& reply);

// The module's texts: element help rows and the handlers' messages, read by row number.
std::span<const CliMessageRow> IFC_CmdMsgTable();
// The handlers' texts outside that table: creation and deletion refused.
inline constexpr uint32_t kIfcTextCannotCreate = 0;
inline constexpr uint32_t kIfcTextCannotDelete = 1;
std::span<const CliMessageRow> IFC_HandlerTexts();

// Handlers; each answers 0 or its refusal, and leaves the refusal as the reply's error.
uint32_t IFC_InterfaceProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_UndoInterfaceProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_ControllerProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_ShutdownProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_RestartProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_MtuProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_ChannelSetProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_ResetCountersProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_DescriptionProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_HoldTimerProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_QosBandwidthProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_LinkLimitProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_ConstIfIndexProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_DisplayIfProc(CfgMsg* request, CfgMsg*& reply);
uint32_t IFC_DisplayControllerProc(CfgMsg* request, CfgMsg*& reply);

// Null arguments leave the outputs unset.
void IFC_GetMtuRange(const IFNET_S* ifnet, uint32_t* minimum, uint32_t* maximum);
uint32_t IFC_IsController(const IFNET_S& ifnet);

// The constant-ifindex settings and displays; the settings need the switch on, else the terminal
// is told so.
void IFC_SetConstIfIndexSwitch(uint32_t undo);
uint32_t IFC_GetConstIfIndexSwitch();
void IFC_SetConstIfIndexMax(uint32_t terminal, uint32_t number);
void IFC_SetSubIfAllocMode(uint32_t terminal, uint32_t mode);
void IFC_ShowConstIfIndexCfg(uint32_t terminal);
void IFC_ShowConstIfIndexMap(uint32_t terminal);

// The sub-interface mode that a typed word names by its beginning, in any case: 1 "p2p", else
// 2 "p2mp", else 0.
uint32_t IFC_SubIfMode(std::string_view word);

// The sub-interface type word after a name typed as type word and number or as a whole name: the
// OIDs of those words and the parameter type that expands the name. The word is a beginning of
// "p2p" or "p2mp", taken only after a sub-interface name of Atm, Serial or Pos, and only in the
// mode that an existing sub-interface has.
struct IfcSubIfWords {
  uint32_t type_oid;
  uint32_t number_oid;
  uint32_t name_oid;
  IfParaTypeFunc type;
};
uint32_t IFC_SubIfTypeCheckFor(const IfcSubIfWords& line, const char* word, CliVector* words,
                               CmdCandidate* context);
uint32_t IFC_SubIfTypeHelpFor(const IfcSubIfWords& line, const char* word, CliVector* words,
                              CmdCandidate* context, CliVector** help);

template <const IfcSubIfWords& Line>
uint32_t IFC_SubIfTypeCheckElement(const char* word, CliVector* words, CmdCandidate* context) {
  return IFC_SubIfTypeCheckFor(Line, word, words, context);
}
template <const IfcSubIfWords& Line>
uint32_t IFC_SubIfTypeHelpElement(const char* word, CliVector* words, CmdCandidate* context,
                                  CliVector** help) {
  return IFC_SubIfTypeHelpFor(Line, word, words, context, help);
}

// Callbacks of the elements; the sub-interface type word of "interface" first.
inline constexpr IfcSubIfWords kIfcInterfaceLine{0x500201, 0x500202, 0x500203,
                                                 IFC_IfNameParaTypeAll};
inline constexpr CmdCheckCallback IFC_SubIfTypeCheck = IFC_SubIfTypeCheckElement<kIfcInterfaceLine>;
inline constexpr CmdHelpCallback IFC_SubIfTypeHelp = IFC_SubIfTypeHelpElement<kIfcInterfaceLine>;
uint32_t IFC_TimeSlotListCheck(const char* word, CliVector* words, CmdCandidate* context);
uint32_t IFC_TimeSlotListHelp(const char* word, CliVector* words, CmdCandidate* context,
                              CliVector** help);
uint32_t IFC_DescriptionCheck(const char* word, CliVector* words, CmdCandidate* context);
uint32_t IFC_MtuValueCheck(const char* word, CliVector* words, CmdCandidate* context);
uint32_t IFC_MtuValueHelp(const char* word, CliVector* words, CmdCandidate* context,
                          CliVector** help);
// Stands ready for an element that sends the interface index as 0x500803: the typed MTU within
// 46..1500 on an Ethernet kind, 128..1500 on others; a refusal is logged.
uint32_t IFC_MtuRangeCheck(const char* word, CliVector* words, CmdCandidate* context);

}  // namespace yrn
