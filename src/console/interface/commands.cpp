// The interface commands: their help and message texts, the element callbacks, the building of
// every command and the dispatch of a command message to its handler by the group byte of its
// last OID. Registration runs in the starter's task after the views exist; the callbacks in the
// task that matches a line, the dispatch in the delivery of the command.

#include "console/interface/commands.h"

#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "console/cli/builtin_texts.h"
#include "console/cli/help.h"
#include "console/cli/match_context.h"
#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/config_file/sections.h"
#include "console/interface/name_parameters.h"
#include "console/interface/support.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "log/interface_selection.h"
#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/lists.h"
#include "net/iface/messages.h"
#include "net/iface/names.h"
#include "net/iface/operations.h"
#include "net/iface/types.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

// Builds the interface and controller commands from small tables and routes their messages to the
// handlers. Each define_ function lists words, extended elements and templates; define() turns
// them into command elements, installs the templates and settles who keeps the element vectors.
// While a line is matched, the check and help callbacks find earlier words by OID, so the OIDs in
// the word lists and in the callbacks' template arguments must agree. A finished command reaches
// IFC_CmdProc, which picks the handler by the same OIDs. IFC_RegCmd registers that function first
// and then runs the definitions. Interface records are looked up and read under the global
// section.
constexpr uint32_t kRows = 73;

// Rows 5, 23, 25, 59, 60, 62, 66, 70 and 72 hold no text and keep their positions.
constexpr std::array<CliMessageRow, kRows> kCmdMessages = {{
    {0, " Specify the interface configuration view ", " 指定接口配置视图 ", " "},
    {1, " Interface type ", " 接口类型 ", " "},
    {2, " Interface number  ", " 接口编号  ", " "},
    {3, " Interface name  ", " 接口名  ", " "},
    {4, " SubInterface type  ", " 子接口类型  ", " "},
    {5, "", "", ""},
    {6, " Constant-ifindex information ", " 固定接口索引信息 ", ""},
    {7, " Enable ifindex constant", " 使能固定接口索引", ""},
    {8, " Constant-ifindex information in map", " 映射表中的固定接口索引信息", ""},
    {9, " Constant-ifindex information in file", " 文件中的固定接口索引信息", ""},
    {10, " Specify the max number of constant-ifindex", " 指定固定接口索引的最大数目", ""},
    {11, " Setting operation", " 设置操作", ""},
    {12, " Number value", " 数值", ""},
    {13, " Specify the allocation mode of subinterface ", " 指定子接口的分配方式 ", ""},
    {14, " Dense mode ", " 密集方式 ", ""},
    {15, " Sparse mode ", " 稀疏方式 ", ""},
    {16, " Constant-ifindex status and configuration information", " 固定接口索引状态和配置信息",
     ""},
    {17, " Specify controller configuration view ", " 指定控制器配置视图 ", " "},
    {18, " Controller type ", " 控制器类型 ", " "},
    {19, " Controller number  ", " 控制器编号  ", " "},
    {20, " Controller name  ", " 控制器名  ", " "},
    {21, " Configure the specified timeslot-list for PRI", " 为PRI配置指定的时隙列表", " "},
    {22, "Lists of the timeslots of the PRI set", "PRI组的时隙列表", " "},
    {23, "", "", ""},
    {24, "<1-31>\t timeslots in range, seperated by ',' or '-' ",
     "<1-31>\t 范围内的时隙，以','或'-'分隔 ", " "},
    {25, "", "", ""},
    {26, "Shutdown the specified interface", "关闭指定的接口", " "},
    {27, " Specify virtual template link limit ", " 指定虚拟模板的链路限制 ", " "},
    {28, " Amount limit ", " 数量限制 ", " "},
    {29, " Specify Maximum Transmission Unit(MTU) of the interface ",
     " 指定接口的最大传输单元(MTU) ", " "},
    {30, "MTU value", "MTU值", " "},
    {31, " Bind channel timeslot-list  ", " 绑定通道时隙列表  ", " "},
    {32, " Timeslot-list group number ", " 时隙列表组号 ", " "},
    {33, " Specify the timeslot-list in the group ", " 指定组中的时隙列表 ", " "},
    {34, " Reset operation ", " 复位操作 ", " "},
    {35, " Statistics information about the interface ", " 接口的统计信息 ", " "},
    {36, " Specify the interface ", " 指定接口 ", " "},
    {37, " Specify interface description ", " 指定接口描述 ", " "},
    {38, " Interface description (no more than 64 characters) ", " 接口描述（不超过64个字符） ",
     " "},
    {39, " Hold timer ", " 保持定时器 ", " "},
    {40, " Specify hold timer ", " 指定保持定时器 ", " "},
    {41, " The value of hold timer (in second)", " 保持定时器的值（秒）", " "},
    {42, " Enable function ", " 使能功能 ", " "},
    {43, " Command of QoS(Quality of Service) ", " QoS（服务质量）命令 ", " "},
    {44, "Set bandwidth for QoS calculation", "设置QoS计算所用的带宽", " "},
    {45, "BandWidth Value (Kbps)", "带宽值（千比特每秒）", " "},
    {46, " SNMP configuration information ", " SNMP配置信息 ", " "},
    {47, " SNMP trap transmission ", " SNMP告警发送 ", " "},
    {48, " Enable/Disable trap output of LINKUP and LINKDOWN ", " 使能/禁止链路UP和DOWN的告警输出 ",
     " "},
    {49, " Display current system information ", " 显示当前系统信息 ", " "},
    {50, "  Status and configuration information for the interface ", "  接口的状态和配置信息 ",
     " "},
    {51, " Specify controller ", " 指定控制器 ", " "},
    {52, "\r\n The interval between two shutdown commands must be longer than 10 second",
     "\r\n 两次shutdown命令的间隔必须大于10秒", " "},
    {53, "\r\n No such an interface", "\r\n 没有这个接口", " "},
    {54, "\r\n Interface %s has already been shutdown", "\r\n 接口%s已经被关闭", " "},
    {55, "\r\n Interface %s is not shutdown", "\r\n 接口%s没有被关闭", " "},
    {56, "\r\n Controller %s has already been shutdown", "\r\n 控制器%s已经被关闭", " "},
    {57, "\r\n Controller %s is not shutdown", "\r\n 控制器%s没有被关闭", " "},
    {58, "\r\n The keepalive must be 0-32767", "\r\n 保持时间必须在0-32767之间", " "},
    {59, "", "", ""},
    {60, "", "", ""},
    {61, "\r\n %s is temp, and can't be set command view ", "\r\n %s是临时的，不能进入命令视图 ",
     " "},
    {62, "", "", ""},
    {63, "\r\n The group number has been used", "\r\n 组号已经被使用", " "},
    {64, "\r\n Some of the timeslots have been used", "\r\n 部分时隙已经被使用", " "},
    {65, "\r\n Interface %s has been deleted", "\r\n 接口%s已经被删除", " "},
    {66, "", "", ""},
    {67, " Display interface details ", " 显示接口详细信息 ", " "},
    {68, " Display controller details ", " 显示控制器详细信息 ", " "},
    {69, " Enable the interface/controller", " 使能接口/控制器", " "},
    {70, "", "", ""},
    {71, "Restart the specified interface", "重启指定的接口", " "},
    {72, "", "", ""},
}};

// These rows carry the kIfcText constants as their ids and stand apart from the 73 rows above,
// whose ids equal their positions; IFC_HandlerTexts gives them out.
constexpr CliMessageRow kHandlerTexts[] = {
    {kIfcTextCannotCreate, "\r\nCan not create this interface.", "\r\n不能创建这个接口。", ""},
    {kIfcTextCannotDelete, "\r\n  Can't delete this interface\r\n", "\r\n  不能删除这个接口\r\n",
     ""},
};

// Positions in kCmdMessages; they have to follow if the rows are ever moved.
constexpr uint32_t kRowEnterInterface = 0;
// Used twice, as the help of the "mtu" value word and by IFC_MtuValueHelp, which puts the
// interface's real range in front of the same text.
constexpr uint32_t kRowMtuValue = 30;

// --- Callback adapters over the parameter types ---

// The checks without a null-word refusal of their own.
template <IfParaTypeFunc Type>
uint32_t whole_name_any(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  // A null word is passed on as an empty one, and the type function decides what to make of it.
  IfParaCall call{{}, word != nullptr ? word : ""};
  return Type(kIfParaCheckWholeName, call);
}

// TypeOid names the word that holds the interface type, since a number can be judged only together
// with its type. It must be the OID given to the type word in the same word list; with another one
// the lookup would miss the typed type.
template <IfParaTypeFunc Type, uint32_t TypeOid>
uint32_t number_any(const char* word, CliVector* words, CmdCandidate* context) {
  // Without a type word the number is still checked, with an empty type, rather than refused here.
  const char* type_word = words != nullptr ? CLI_GetWordByOID(TypeOid, *words, context) : nullptr;
  IfParaCall call{type_word != nullptr ? type_word : "", word != nullptr ? word : ""};
  return Type(kIfParaCheckTypeAndNumber, call);
}

// The types that "reset counters interface" names, marked afresh on every call.
IF_SELECT_TYPE_S counter_selection() {
  IF_SELECT_TYPE_S selection{};
  IF_ResetSelectType(&selection);
  // Twelve codes are marked on the freshly reset selection; of 0 to 14, the codes 7, 9 and 10 stay
  // out.
  for (const uint32_t code : {2U, 8U, 3U, 4U, 0U, 1U, 13U, 12U, 14U, 11U, 5U, 6U}) {
    IF_SelectType(&selection, code);
  }
  return selection;
}

// Brings the selection into the signature of a parameter type function, so that "reset counters
// interface" can use the same callback templates as the other commands. The selection is a local
// that lives for this one call.
uint32_t counter_type(uint32_t op, IfParaCall& call) {
  const IF_SELECT_TYPE_S selection = counter_selection();
  return IFC_IfNameParaTypeEx(&selection, op, call);
}

// --- Definitions ---

constexpr uint32_t kCommon = 0x100;  // a row of the command line's common table
// The two bases pack table and row into one number. Rows of the common table must stay below 256,
// or table_of would take them for rows of the interface help table.
constexpr uint32_t kIfHelp = 0x200;  // a row of the interface help table
constexpr uint32_t kResetRow = 4;    // "Reset operation" of the common table
// define() compares an extended element's type with this value; any other, written as 0 in the
// lists below, makes an element that sends the interface index.
constexpr uint32_t kUndoFlag = 5;    // an extended element sending the undo flag
constexpr uint32_t kLevelMonitor = 1;
constexpr uint32_t kLevelSystem = 2;

// A word's position in its list is its number in the templates: the first is $1. Inserting a word
// anywhere but at the end therefore means renumbering the templates of that list.
struct Word {
  std::string_view text;
  uint32_t help;
  // The words of one command share bits 8 to 15 of their OIDs, because IFC_CmdProc picks the
  // handler from whichever parameter comes last.
  uint32_t oid = kCliNone;
  CmdCheckCallback check = nullptr;
  CmdHelpCallback help_callback = nullptr;
  uint32_t multiple = kCliNone;
};

// An element the user does not type but which goes along with the command: the undo flag or an
// interface index, under the given OID.
struct Extended {
  uint32_t type;
  uint32_t oid;
};

struct Command {
  std::string_view view_type;
  std::string_view text;
  uint32_t level;
  uint32_t flag;
  // False installs the command without the extended elements, and define() then does not count it
  // as one that keeps them.
  bool extended = true;
};

// Splits a packed help number into its table and the row in it. 0x200 + 189 gives row 189 of the
// interface help, 0x100 + 4 row 4 of the common texts, and 49 row 49 of kCmdMessages. The larger
// base has to be tested first, since it also satisfies the second test.
CliHelpTable table_of(uint32_t help, uint32_t& row) {
  if (help >= kIfHelp) {
    row = help - kIfHelp;
    return IFC_IfHelpTable();
  }
  if (help >= kCommon) {
    row = help - kCommon;
    return cli_common_texts();
  }
  row = help;
  return kCmdMessages;
}

// Makes the elements, installs the templates and then releases what no command keeps. A vector
// that cannot be allocated ends the definition without a message, and the commands are then simply
// not there. With an empty command list both vectors are released again.
void define(std::span<const Word> words, std::span<const Extended> extended,
            std::span<const Command> commands) {
  CliVector* elements = CLI_VectorInit(1);
  if (elements == nullptr) return;
  CliVector* extras = nullptr;
  if (!extended.empty()) {
    extras = CLI_VectorInit(1);
    if (extras == nullptr) {
      // Nothing has been installed yet, so the word elements have no other owner and must go
      // before the return.
      CLI_FreeCmdElementVec(elements);
      return;
    }
  }
  for (const Word& word : words) {
    uint32_t row = 0;
    const CliHelpTable table = table_of(word.help, row);
    CLI_DefineCmdElement(word.text, word.oid, word.multiple, kCliNone, word.check,
                         word.help_callback, kCliNone, kCliNone, kCliNone, table, row, *elements);
  }
  for (const Extended& extra : extended) {
    if (extras == nullptr) break;
    // The flag's element is a value, the other one is the index of an interface; both are sent
    // always, whatever words were typed.
    if (extra.type == kUndoFlag) {
      CLI_DefineExtendCmdElement(kExtendValue, extra.oid, *extras, kCmdSendAlways, "", "", 0, 1);
    } else {
      CLI_DefineExtendCmdElement(kExtendIfIndex, extra.oid, *extras, kCmdSendAlways, "", "", 0, 0);
    }
  }
  uint32_t installed = 0;
  // A command that fails to install does not stop the rest. Only successes that were given the
  // extended elements count, for they alone decide below whether that vector may be freed.
  for (const Command& command : commands) {
    if (CLI_InstallCmd(command.view_type, command.text, command.level, *elements,
                       command.extended ? extras : nullptr, nullptr, 0, command.flag) == kCliOk &&
        command.extended) {
      ++installed;
    }
  }
  // The word elements are freed after the loop whatever its outcome. The extended ones need the
  // count: freeing them after even one counted success would leave that command with a dangling
  // vector.
  CLI_FreeCmdElementVec(elements);
  // The installed commands keep the extended elements.
  if (extras != nullptr && installed == 0) CLI_FreeExtendCmdElementVec(extras);
}

// The word has no OID of its own, so a handler learns of the undo form from the extended flag
// element of its command.
constexpr Word kUndo{"undo", kCommon + kCommonUndo};
constexpr Word kDisplay{"display", 49};

// The view types that get "shutdown" and "restart". The closing blank of "e1 " and "t1 " belongs
// to the name as it is handed to the command line, and the other definitions spell both the same
// way.
constexpr std::string_view kShutdownViews[] = {
    "e1 ", "t1 ", "ethernet",         "async",  "serial", "bri", "aux", "gigabitethernet",
    "atm", "pos", "virtual-ethernet", "tunnel",
};

// The name may be left out, given as a type alone, as type and number, or as one whole word. The
// number's check and help both look for the type under 0x500102, the OID of $3. The forms with
// "all-interface" and "slot-status" are installed in the "hidecmd" view only.
void define_display_interface() {
  const Word words[] = {
      kDisplay,
      {"interface", 50, 0x500101},
      {"STRING", 1, 0x500102, IFC_CheckTypeWordElement<IFC_IfNameParaType>,
       IFC_HelpElement<IFC_IfNameParaType, kIfParaHelpName>},
      {"STRING", 2, 0x500103, number_any<IFC_IfNameParaType, 0x500102>,
       IFC_NumberHelpElement<IFC_IfNameParaType, 0x500102, false>},
      {"STRING", 3, 0x500104, IFC_CheckWholeNameElement<IFC_IfNameParaType>,
       IFC_HelpElement<IFC_IfNameParaType, kIfParaNothing>},
      {"all-interface", kIfHelp + 189, 0x500106},
      {"slot-status", kIfHelp + 190, 0x500107},
  };
  const Command commands[] = {{"cli_8f", " $1 $2 [ $3 [ $4 ] | $5 ] ", kLevelMonitor, 0},
                              {"hidecmd", " $1 $6 ", kLevelMonitor, 0},
                              {"hidecmd", " $1 $7 ", kLevelMonitor, 0}};
  define(words, {}, commands);
}

// The name is required here, as type and number or as one word, and only the subinterface type may
// be missing. The callbacks of that last word judge it by the name typed before it, which is why
// it closes the template.
void define_interface() {
  const Word words[] = {
      {"interface", kRowEnterInterface},
      {"STRING", 1, 0x500201, IFC_CheckTypeWordElement<IFC_IfNameParaTypeAll>,
       IFC_HelpElement<IFC_IfNameParaTypeAll, kIfParaHelpName>},
      {"STRING", 2, 0x500202, IFC_CheckNumberElement<IFC_IfNameParaTypeAll, 0x500201>,
       IFC_NumberHelpElement<IFC_IfNameParaTypeAll, 0x500201, false>},
      {"STRING", 3, 0x500203, whole_name_any<IFC_IfNameParaTypeAll>,
       IFC_HelpElement<IFC_IfNameParaTypeAll, kIfParaNothing>},
      {"STRING", 4, 0x500204, IFC_SubIfTypeCheck, IFC_SubIfTypeHelp},
  };
  const Command commands[] = {{"system", " $1  { $2  $3 | $4 } [ $5 ] ", kLevelSystem, 1}};
  define(words, {}, commands);
}

// Takes its names from IFC_IfNameParaTypeVirt instead of the type function of "interface", so the
// two commands can accept different names. "undo" is $5 because it is last in the list, although
// it is typed first: templates go by list position, not by typing order.
void define_undo_interface() {
  const Word words[] = {
      {"interface", kRowEnterInterface},
      {"STRING", 1, 0x500302, IFC_CheckTypeWordElement<IFC_IfNameParaTypeVirt>,
       IFC_HelpElement<IFC_IfNameParaTypeVirt, kIfParaHelpName>},
      {"STRING", 2, 0x500303, IFC_CheckNumberElement<IFC_IfNameParaTypeVirt, 0x500302>,
       IFC_NumberHelpElement<IFC_IfNameParaTypeVirt, 0x500302, false>},
      {"STRING", 3, 0x500304, whole_name_any<IFC_IfNameParaTypeVirt>,
       IFC_HelpElement<IFC_IfNameParaTypeVirt, kIfParaNothing>},
      kUndo,
  };
  const Extended extended[] = {{kUndoFlag, 0x500301}};
  const Command commands[] = {{"system", " $5 $1 { $2  $3 | $4 } ", kLevelSystem, 0}};
  define(words, extended, commands);
}

// Seven forms share group 0x30, and the handler tells them apart by the OIDs of their words. The
// two forms that can hold "undo" carry the extended flag; the other five are installed without it.
// "display" and "reset" have OIDs here, unlike the shared kDisplay.
void define_const_ifindex() {
  const Word words[] = {
      {"ifindex", 6},
      {"constant", 7, 0x503001},
      kUndo,
      {"display", kCommon + kCommonDisplay, 0x503003},
      {"reset", kCommon + kResetRow, 0x503006},
      {"set", 11},
      {"map", 8, 0x503004},
      {"file", 9, 0x503005},
      {"max-number", 10, 0x503007},
      {"INTEGER<0-4294967295>", 12, 0x503008, nullptr, nullptr, 1},
      {"subinterface", 13},
      {"dense-mode", 14, 0x503009},
      {"sparse-mode", 15, 0x50300a},
      {"configuration", 16, 0x50300b},
      {"constant-ifindex", 6},
  };
  const Extended extended[] = {{kUndoFlag, 0x503002}};
  const Command commands[] = {
      {"system", " [ $3 ] $1 $2 ", kLevelSystem, 1},
      {"hidecmd", " $4 $15 { $7 | $8 }", kLevelSystem, 1, false},
      {"system", " $6 $15 $9 $10", kLevelSystem, 1, false},
      {"system", " $3 $6 $15 $9", kLevelSystem, 1},
      {"hidecmd", " $5 $15 $7 ", kLevelSystem, 1, false},
      {"system", " $6 $15 $11 { $12 | $13 } ", kLevelSystem, 1, false},
      {"cli_8f", " $4 $15 $14 ", kLevelSystem, 1, false},
  };
  define(words, extended, commands);
}

// Laid out like "interface", with IFC_ControllerParaType in all three name words and no closing
// subinterface type.
void define_controller() {
  const Word words[] = {
      {"controller", 17},
      {"STRING", 18, 0x500401, IFC_CheckTypeWordElement<IFC_ControllerParaType>,
       IFC_HelpElement<IFC_ControllerParaType, kIfParaHelpName>},
      {"STRING", 19, 0x500402, IFC_CheckNumberElement<IFC_ControllerParaType, 0x500401>,
       IFC_NumberHelpElement<IFC_ControllerParaType, 0x500401, false>},
      {"STRING", 20, 0x500403, whole_name_any<IFC_ControllerParaType>,
       IFC_HelpElement<IFC_ControllerParaType, kIfParaNothing>},
  };
  const Command commands[] = {{"system", " $1 { $2 $3 | $4 } ", kLevelSystem, 1}};
  define(words, {}, commands);
}

// Elements only: no view offers the command.
void define_pri_set() {
  const Word words[] = {
      {"pri-set", 21, 0x500601, nullptr, nullptr, 0x500601},
      {"timeslot-list", 22},
      {"STRING", 24, 0x500602, IFC_TimeSlotListCheck, IFC_TimeSlotListHelp, 0x500602},
      kUndo,
  };
  const Extended extended[] = {{0, 0x500603}, {kUndoFlag, 0x500604}};
  define(words, extended, {});
}

// The name words repeat those of "controller" under OIDs of group 5, so the type OID in the
// number's callbacks changes with them, from 0x500401 to 0x500502.
void define_display_controller() {
  const Word words[] = {
      kDisplay,
      {"controller", 51, 0x500501},
      {"STRING", 18, 0x500502, IFC_CheckTypeWordElement<IFC_ControllerParaType>,
       IFC_HelpElement<IFC_ControllerParaType, kIfParaHelpName>},
      {"STRING", 19, 0x500503, IFC_CheckNumberElement<IFC_ControllerParaType, 0x500502>,
       IFC_NumberHelpElement<IFC_ControllerParaType, 0x500502, true>},
      {"STRING", 20, 0x500504, whole_name_any<IFC_ControllerParaType>,
       IFC_HelpElement<IFC_ControllerParaType, kIfParaNothing>},
      {"verbose", 68, 0x500507},
  };
  const Command commands[] = {{"cli_8f", " $1 $2 [ $3 [ $4 ] | $5 ] ", kLevelMonitor, 0}};
  define(words, {}, commands);
}

// One template in every listed view type.
template <size_t N>
void install_in(std::span<const Word> words, std::span<const Extended> extended,
                std::span<const std::string_view> views,
                const std::array<std::string_view, N>& texts) {
  std::vector<Command> commands;
  for (const std::string_view text : texts) {
    // Gives one command per pair of text and view: one text over the twelve shutdown views makes
    // twelve commands, which all share the same element vectors in define().
    for (const std::string_view view : views) commands.push_back({view, text, kLevelSystem, 1});
  }
  define(words, extended, commands);
}

// One template covers both directions, since "undo" is optional in it. The extended elements tell
// the handler the rest: the index says which interface the view belongs to, the flag whether
// "undo" was typed.
void define_shutdown() {
  const Word words[] = {{"shutdown", 26, 0x500701, nullptr, nullptr, 0x500701}, kUndo};
  const Extended extended[] = {{0, 0x500703}, {kUndoFlag, 0x500702}};
  install_in(words, extended, kShutdownViews, std::array<std::string_view, 1>{" [ $2 ] $1 "});
}

// The word itself has no OID, so the extended interface index 0x505301 is what brings group 0x53
// to IFC_CmdProc. Without that element the message would have no parameter to dispatch by.
void define_restart() {
  const Word words[] = {{"restart", 71}};
  const Extended extended[] = {{0, 0x505301}};
  install_in(words, extended, kShutdownViews, std::array<std::string_view, 1>{" $1 "});
}

// Setting needs both the group number and the timeslot list, while the undo form may leave the
// number out. The list's syntax is checked by the callback, as the word STRING says nothing about
// it.
void define_channel_set() {
  const Word words[] = {
      {"channel-set", 31, 0x500901},
      {"INTEGER<0-30>", 32, 0x500902, nullptr, nullptr, 1},
      {"timeslot-list", 33},
      {"STRING", 24, 0x500903, IFC_TimeSlotListCheck, IFC_TimeSlotListHelp},
      kUndo,
  };
  const Extended extended[] = {{0, 0x500904}, {kUndoFlag, 0x500905}};
  const Command commands[] = {{"e1 ", " $1 $2 $3 $4 ", kLevelSystem, 1},
                              {"e1 ", " $5 $1 [ $2 ] ", kLevelSystem, 1}};
  define(words, extended, commands);
}

void define_link_limit() {
  const Word words[] = {{"broadcast-limit", 27},
                        {"link", 27},
                        {"INTEGER<0-128>", 28, 0x501302, nullptr, nullptr, 1},
                        kUndo};
  const Extended extended[] = {{0, 0x501303}, {kUndoFlag, 0x501304}};
  const Command commands[] = {{"virtual-template", " $1 $2 $3 ", kLevelSystem, 1},
                              {"virtual-template", " $4 $1 $2 ", kLevelSystem, 1}};
  define(words, extended, commands);
}

// The value is a bare INTEGER with callbacks, since its range depends on the interface of the
// view; compare the group number of "channel-set", whose range 0-30 is fixed in the word itself.
void define_mtu() {
  const Word words[] = {
      {"mtu", 29, 0x500801, nullptr, nullptr, 0x500801},
      {"INTEGER", kRowMtuValue, 0x500802, IFC_MtuValueCheck, IFC_MtuValueHelp, 1},
      kUndo,
  };
  const Extended extended[] = {{0, 0x500803}, {kUndoFlag, 0x500804}};
  constexpr std::string_view kSet[] = {
      "ethernet", "serial", "tunnel",           "async", "gigabitethernet",
      "atm",      "pos",    "virtual-ethernet", "aux",   "virtual-template",
      "dialer",   "bri"};
  constexpr std::string_view kUndoViews[] = {
      "ethernet",         "serial", "gigabitethernet", "atm", "pos",    "virtual-ethernet",
      "virtual-template", "tunnel", "async",           "aux", "dialer", "bri"};
  // The set and undo lists name the same twelve views in different orders, and the set forms are
  // all installed before the undo forms, 24 commands together. A view added to one list belongs in
  // the other too.
  std::vector<Command> commands;
  for (const std::string_view view : kSet) commands.push_back({view, " $1 $2 ", kLevelSystem, 1});
  for (const std::string_view view : kUndoViews) {
    commands.push_back({view, " $3 $1 ", kLevelSystem, 1});
  }
  define(words, extended, commands);
}

// Everything after "interface" is optional: nothing, a type, a type with its number, or a whole
// name. The name callbacks use counter_type, so a name is judged by the types that
// counter_selection marks. The command lives in the "shell" view and needs no interface index
// element.
void define_reset_counters() {
  const Word words[] = {
      {"reset", 34},
      {"counters", 35, 0x501001},
      {"interface", 36},
      {"STRING", 1, 0x501002, IFC_CheckTypeWordElement<counter_type>,
       IFC_HelpElement<counter_type, kIfParaHelpName>},
      {"STRING", 2, 0x501003, IFC_CheckNumberElement<counter_type, 0x501002>,
       IFC_NumberHelpElement<counter_type, 0x501002, false>},
      {"STRING", 3, 0x501004, IFC_CheckWholeNameElement<counter_type>,
       IFC_HelpElement<counter_type, kIfParaNothing>},
  };
  const Command commands[] = {{"shell", " $1 $2 $3  [ $4 [ $5 ] | $6 ] ", kLevelSystem, 0}};
  define(words, {}, commands);
}

// Covers 17 views, among them "null", "loopback" and "groupE", which the "shutdown" and "mtu"
// lists do not have. Each view gets a set and an undo form, 34 commands in all.
void define_description() {
  const Word words[] = {{"description", 37}, {"TEXT", 38, 0x501102, IFC_DescriptionCheck}, kUndo};
  const Extended extended[] = {{0, 0x501101}, {kUndoFlag, 0x501103}};
  constexpr std::string_view kViews[] = {"e1 ",
                                         "t1 ",
                                         "ethernet",
                                         "serial",
                                         "async",
                                         "dialer",
                                         "bri",
                                         "virtual-template",
                                         "groupE",
                                         "aux",
                                         "gigabitethernet",
                                         "atm",
                                         "pos",
                                         "virtual-ethernet",
                                         "tunnel",
                                         "null",
                                         "loopback"};
  std::vector<Command> commands;
  for (const std::string_view view : kViews) {
    commands.push_back({view, " $1 $2 ", kLevelSystem, 1});
    commands.push_back({view, " $3 $1 ", kLevelSystem, 1});
  }
  define(words, extended, commands);
}

// The range 0-32767 stands in the word, so no callback is needed. The seven views of the set form
// return in the undo list, which is spelled out row by row because its texts differ in the closing
// blank.
void define_hold_timer() {
  const Word words[] = {{"timer", 40},
                        {"hold", 39, 0x501201, nullptr, nullptr, 0x501201},
                        {"INTEGER<0-32767>", 41, 0x501202, nullptr, nullptr, 1},
                        kUndo};
  const Extended extended[] = {{0, 0x501203}, {kUndoFlag, 0x501204}};
  std::vector<Command> commands;
  for (const std::string_view view :
       {"ethernet", "serial", "async", "gigabitethernet", "pos", "dialer", "bri"}) {
    commands.push_back({view, " $1 $2 $3", kLevelSystem, 1});
  }
  // The undo forms as installed, with and without the closing blank.
  const Command undo_forms[] = {
      {"dialer", " $4 $1 $2", kLevelSystem, 1},
      {"bri", " $4 $1 $2", kLevelSystem, 1},
      {"ethernet", " $4 $1 $2 ", kLevelSystem, 1},
      {"serial", " $4 $1 $2", kLevelSystem, 1},
      {"async", " $4 $1 $2 ", kLevelSystem, 1},
      {"gigabitethernet", " $4 $1 $2 ", kLevelSystem, 1},
      {"pos", " $4 $1 $2 ", kLevelSystem, 1},
  };
  commands.insert(commands.end(), std::begin(undo_forms), std::end(undo_forms));
  define(words, extended, commands);
}

// Five views get a set and an undo form, ten commands in all. The bandwidth's range is fixed in
// the word and needs no callback.
void define_qos_bandwidth() {
  const Word words[] = {{"qos", 43},
                        {"max-bandwidth", 44, 0x505001},
                        {"INTEGER<1-1000000>", 45, 0x505002, nullptr, nullptr, 1},
                        kUndo};
  const Extended extended[] = {{0, 0x505003}, {kUndoFlag, 0x505004}};
  std::vector<Command> commands;
  for (const std::string_view view :
       {"ethernet", "serial", "gigabitethernet", "pos", "virtual-template"}) {
    commands.push_back({view, " $1 $2 $3 ", kLevelSystem, 1});
    commands.push_back({view, " $4 $1 $2 ", kLevelSystem, 1});
  }
  define(words, extended, commands);
}

// --- Callbacks ---

// The name of the line being matched: type word and number, or the whole name, expanded.
std::optional<std::string> typed_name(const IfcSubIfWords& line, CliVector* words,
                                      CmdCandidate* context) {
  // Type and number win over a whole name, which is looked up only when one of the two is missing.
  // A type "serial" with the number "0" is joined to "serial0" and then expanded. With neither
  // form present there is no name, and the callers treat that as a refusal.
  if (words == nullptr) return std::nullopt;
  const char* type_word = CLI_GetWordByOID(line.type_oid, *words, context);
  const char* number = CLI_GetWordByOID(line.number_oid, *words, context);
  std::string name;
  if (type_word != nullptr && number != nullptr) {
    name.append(type_word).append(number);
  } else if (const char* whole = CLI_GetWordByOID(line.name_oid, *words, context);
             whole != nullptr) {
    name = whole;
  } else {
    return std::nullopt;
  }
  // At most 46 characters go on, so the typed name with its closing null fits the buffer of 48.
  if (name.size() >= 47) return std::nullopt;
  std::array<char, 48> expanded{};
  IfParaCall call{{}, name, &expanded};
  // The line brings its own type function, so the same words are expanded by the rules of the
  // command they were typed in.
  if (line.type(kIfParaExpandName, call) != 0) return std::nullopt;
  return std::string(expanded.data());
}

// The first component of a parsed name is the row of its interface type. Only ATM, serial and POS
// interfaces let a subinterface be point-to-point or point-to-multipoint.
bool has_sub_if_types(const IFNAME_S& name) {
  const uint32_t row = name.aulComponent[0];
  return row == static_cast<uint32_t>(IfTypeRow::kAtm) ||
         row == static_cast<uint32_t>(IfTypeRow::kSerial) ||
         row == static_cast<uint32_t>(IfTypeRow::kPos);
}

// True when the typed word is a beginning of the keyword, whatever its case. Only the typed side
// is turned to lower case, so the keyword must be given in lower case: "P2M" begins "p2mp", but
// nothing would begin "P2MP".
bool begins(std::string_view whole, std::string_view word) {
  // An empty word is refused, as it would otherwise begin every keyword.
  if (word.empty() || word.size() > whole.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != whole[i]) return false;
  }
  return true;
}

// The language is that of the calling task's own line. The Chinese text is copied into a string
// first, because the converter takes a null-terminated one, which a view does not promise.
const char* language_text(const IfMessage& message) {
  const uint32_t line = EXEC_GetSelfLine();
  return EXEC_GetLangId(line) == 1 ? exec_gbk_text(std::string(message.chinese).c_str())
                                   : message.english.data();
}

}  // namespace

// The tables are constants with static storage, so the spans given out here stay valid for the
// whole run.
std::span<const CliMessageRow> IFC_CmdMsgTable() { return kCmdMessages; }

std::span<const CliMessageRow> IFC_HandlerTexts() { return kHandlerTexts; }

// Gives 1 for point-to-point, 2 for point-to-multipoint and 0 for neither. The order settles short
// words: "p" and "p2" begin both keywords and give 1, while "p2m" gives 2.
uint32_t IFC_SubIfMode(std::string_view word) {
  if (begins("p2p", word)) return 1;
  if (begins("p2mp", word)) return 2;
  return 0;
}

// Judges the subinterface type word by the name typed before it: 0 accepts and 1 refuses. The OIDs
// of the name words come in with `line`, so the function is not tied to the words of one command.
// A name that is missing or cannot be parsed refuses the word whatever it says.
uint32_t IFC_SubIfTypeCheckFor(const IfcSubIfWords& line, const char* word, CliVector* words,
                               CmdCandidate* context) {
  const std::optional<std::string> name = typed_name(line, words, context);
  if (!name) return 1;
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, *name) != 0) return 1;
  // On a main interface, or a type without such modes, the word has no place: leaving it out is
  // right and typing one is refused.
  if (!has_sub_if_types(parsed) || parsed.ulSubPos == 0) return word == nullptr ? 0 : 1;
  if (word == nullptr) return 0;
  const uint32_t mode = IFC_SubIfMode(word);
  if (mode == 0) return 1;
  // Held until the return, since the record found by name is read in the last line.
  const GlobalSection hold;
  const IFNET_S* existing = IF_GetIfByName(*name);
  // A new subinterface may take either mode, but an existing one keeps its own: with mode 1 on
  // record, "p2p" passes and "p2mp" is refused.
  return existing == nullptr || existing->if_ulSubIfMode == mode ? 0 : 1;
}

// Offers the modes that can still be typed after the name. It gives 0 without an item where there
// is nothing to choose, and 1 when the name cannot be read or the main interface's protocol
// forbids the subinterface; in that last case the reason itself is added as the help item.
uint32_t IFC_SubIfTypeHelpFor(const IfcSubIfWords& line, const char* word, CliVector* words,
                              CmdCandidate* context, CliVector** help) {
  const std::optional<std::string> name = typed_name(line, words, context);
  if (!name) return 1;
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, *name) != 0) return 1;
  if (!has_sub_if_types(parsed) || parsed.ulSubPos == 0) return 0;
  {
    const GlobalSection hold;
    // The mode of an existing subinterface is already settled, so no choice is offered. The inner
    // block lets the section go before help is added.
    if (IF_GetIfByName(*name) != nullptr) return 0;
  }
  // The test of the main interface's protocol is made only while CFM_IsCfgBusy gives 0; otherwise
  // the modes are offered without it.
  if (CFM_IsCfgBusy() == 0) {
    // Cuts the name at its last dot, which leaves the main interface's name.
    const std::string main_name = name->substr(0, name->rfind('.'));
    IFNAME_S main_parsed;
    bool refused = false;
    if (IF_ParseIfName(main_parsed, main_name) == 0 && has_sub_if_types(main_parsed)) {
      const GlobalSection hold;
      const IFNET_S* main = IF_GetIfByName(main_name);
      // Refuses only when the main interface exists and lacks the non-broadcast multi-access flag;
      // a missing one is no obstacle here. The verdict is kept in a local so that the message is
      // made after the section has ended.
      refused = main != nullptr && (main->if_ulFlags & kIfNonBroadcastMultiAccess) == 0;
    }
    if (refused) {
      CLI_AddHelpItem(language_text(IF_Message(kIfMsgNoSubIfUnderProtocol)), nullptr, nullptr,
                      help);
      return 1;
    }
  }
  const std::span<const CliMessageRow> table = IFC_IfHelpTable();
  const std::string_view typed = word != nullptr ? word : "?";
  // A null word counts as "?", and both list the two modes in full.
  if (typed == "?") {
    CLI_AddHelpItemById("p2p", table, 184, help);
    CLI_AddHelpItemById("p2mp", table, 185, help);
    return 0;
  }
  // Both tests are made rather than the first match taken, so "p2" offers both modes although
  // IFC_SubIfMode would settle on the first.
  const bool p2p = begins("p2p", typed);
  const bool p2mp = begins("p2mp", typed);
  if (p2p) CLI_AddHelpItemById("p2p", table, 184, help);
  if (p2mp) CLI_AddHelpItemById("p2mp", table, 185, help);
  // A word that begins neither keyword gets the wrong-parameters message in place of a keyword.
  // The same constant serves as message id and as row of the help table.
  if (!p2p && !p2mp) {
    CLI_AddHelpItemById(IF_Message(kIfMsgWrongParameters).english, table, kIfMsgWrongParameters,
                        help);
  }
  return 0;
}

// Runs the full parser and keeps only its result; the slot flags and the help it fills in are
// dropped. A null word is parsed as an empty list.
uint32_t IFC_TimeSlotListCheck(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  std::array<uint32_t, kTimeSlots> flags{};
  TimeSlotHelp help;
  return IFC_ParseTimeSlotList(word != nullptr ? word : "", flags, help);
}

uint32_t IFC_TimeSlotListHelp(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                              CliVector** help) {
  std::array<uint32_t, kTimeSlots> flags{};
  TimeSlotHelp found;
  // The result is ignored on purpose of the help: what matters is the hint the parser leaves in
  // `found`, which is shown for a refused word as well.
  IFC_ParseTimeSlotList(word != nullptr ? word : "", flags, found);
  CLI_AddHelpItem(found.keyword, found.english, found.chinese, help);
  return 0;
}

uint32_t IFC_DescriptionCheck(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return word != nullptr && std::strlen(word) > 80 ? 1 : 0;
}

namespace {

// The MTU range of the interface whose view the matching terminal stands in.
bool view_mtu_range(const CmdCandidate* context, uint32_t& minimum, uint32_t& maximum) {
  if (context == nullptr) return false;
  const CliTermState* state = EXEC_GetCliState(context->terminal);
  if (state == nullptr) return false;
  // Keeps the interface record in place while its range is read. Only the two numbers leave the
  // function, never the pointer.
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByName(state->view_name);
  if (ifnet == nullptr) return false;
  IFC_GetMtuRange(ifnet, &minimum, &maximum);
  return true;
}

// Takes plain digits only: no sign, no blank, no empty word. Ten characters are the limit, so the
// 64-bit sum cannot overflow, and the final test then sorts out what does not fit 32 bits:
// 4294967295 passes and 4294967296 gives none. Leading zeros count towards the ten.
std::optional<uint32_t> decimal(std::string_view word) {
  if (word.empty() || word.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

// Accepts a number within the range of the interface whose view the terminal is in, both ends
// included. Without a word, a terminal state or an interface of that view's name there is no range
// to compare with, and the word is refused.
uint32_t IFC_MtuValueCheck(const char* word, CliVector* /*words*/, CmdCandidate* context) {
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  if (word == nullptr || !view_mtu_range(context, minimum, maximum)) return 1;
  const std::optional<uint32_t> value = decimal(word);
  return value && *value >= minimum && *value <= maximum ? 0 : 1;
}

// Shows the range as the keyword: limits of 128 and 1500 give "<128-1500>" with the text of the
// MTU row.
uint32_t IFC_MtuValueHelp(const char* word, CliVector* /*words*/, CmdCandidate* context,
                          CliVector** help) {
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  if (!view_mtu_range(context, minimum, maximum)) return 1;
  const std::string_view typed = word != nullptr ? word : "?";
  // A typed number is tested as it stands, not as the beginning of a longer one: with limits of
  // 128 and 1500, "15" gives 1 and no item, while "150" brings the range.
  if (typed != "?") {
    const std::optional<uint32_t> value = decimal(typed);
    if (!value || *value < minimum || *value > maximum) return 1;
  }
  std::string keyword = "<";
  keyword.append(std::to_string(minimum)).append("-").append(std::to_string(maximum)).append(">");
  CLI_AddHelpItemById(keyword, kCmdMessages, kRowMtuValue, help);
  return 0;
}

// Checks against fixed limits, and finds the interface by the index sent under 0x500803, not by
// the terminal's view. Ethernet kinds take 46 to 1500 and the others 128 to 1500, so 100 passes on
// the first and is refused on the second.
uint32_t IFC_MtuRangeCheck(const char* word, CliVector* words, CmdCandidate* context) {
  const char* index_word = words != nullptr ? CLI_GetWordByOID(0x500803, *words, context) : nullptr;
  const std::optional<uint32_t> mtu = decimal(word != nullptr ? word : "");
  const std::optional<uint32_t> index = decimal(index_word != nullptr ? index_word : "");
  // No readable index, or one without an interface, is refused without a log entry; only a value
  // out of range is logged below.
  if (!index) return 1;
  bool ethernet = false;
  {
    // The kind is copied into a local inside the block, so that the log entry further down is
    // written after the section has been let go.
    const GlobalSection hold;
    if (ifc_interface_by_index(*index) == nullptr) return 1;
    ethernet = IF_GetEthKind(*index) != 0;
  }
  const uint32_t minimum = ethernet ? 46 : 128;
  // An unreadable value counts as 0, which lies below both minimums and so takes the same path as
  // a number that is too small.
  const uint32_t value = mtu.value_or(0);
  if (value >= minimum && value <= 1500) return 0;
  IF_IcLog(ethernet ? 0x501033 : 0x501034, {}, 0, 0, IfInfoForm::kNothing);
  return 1;
}

// The handler is registered before any command is defined, and when that fails nothing is
// installed and the result is 1. The define_ functions return nothing, so 0 speaks for the
// registration and not for each single command.
uint32_t IFC_RegCmd() {
  if (!VOS_Assert_X(CFG_RegModule(kIfModule, 0, 0, 0, IFC_CmdProc) == 0)) return 1;
  define_display_interface();
  define_interface();
  define_undo_interface();
  define_const_ifindex();
  define_controller();
  define_pri_set();
  define_display_controller();
  define_shutdown();
  define_restart();
  define_channel_set();
  define_link_limit();
  define_mtu();
  define_reset_counters();
  define_description();
  define_hold_timer();
  define_qos_bandwidth();
  return 0;
}

uint32_t IFC_CmdProc(CfgMsg* request, CfgMsg*& reply) {
  VOS_Assert_X(CFG_CheckMsg(request) == kCfgOk);
  // The last parameter suffices, as the OIDs of one command share this byte: 0x500802, the MTU
  // value, and 0x500803, its interface index, both give 0x08. A new command needs a byte of its
  // own and a case here.
  const uint32_t group = (CFG_GetLastParaOID(request) >> 8) & 0xFF;
  switch (group) {
    case 0x01:
      return IFC_DisplayIfProc(request, reply);
    case 0x02:
      return IFC_InterfaceProc(request, reply);
    case 0x03:
      return IFC_UndoInterfaceProc(request, reply);
    case 0x04:
      return IFC_ControllerProc(request, reply);
    case 0x05:
      return IFC_DisplayControllerProc(request, reply);
    case 0x07:
      return IFC_ShutdownProc(request, reply);
    case 0x08:
      return IFC_MtuProc(request, reply);
    case 0x09:
      return IFC_ChannelSetProc(request, reply);
    case 0x10:
      return IFC_ResetCountersProc(request, reply);
    case 0x11:
      return IFC_DescriptionProc(request, reply);
    case 0x12:
      return IFC_HoldTimerProc(request, reply);
    case 0x30:
      return IFC_ConstIfIndexProc(request, reply);
    case 0x50:
      return IFC_QosBandwidthProc(request, reply);
    case 0x53:
      return IFC_RestartProc(request, reply);
    default:
      IF_IcLog(0x501036, {}, 0, 0, IfInfoForm::kNothing);
      // The request comes back as its own reply, so that the sender reads the error.
      reply = request;
      // The error is set for the request as a whole and not for one parameter, and the same code
      // is returned to the caller.
      CFG_SetMsgError(reply, kIfcNoGroup, kCfgWholeRequest);
      return kIfcNoGroup;
  }
}

}  // namespace yrn
