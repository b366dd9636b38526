// The configuration-file module's command handler, its actions and the registration of its
// commands. The handler and the actions run in the task of the terminal that sent the command;
// device writes take the storage semaphore without time-out.

#include "console/config_file/commands.h"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "console/cli/command_message.h"
#include "console/cli/elements.h"
#include "console/cli/templates.h"
#include "console/cli/views.h"
#include "console/config_file/current_config.h"
#include "console/config_file/displays.h"
#include "console/config_file/saved_config.h"
#include "console/config_file/storage.h"
#include "console/interface/name_parameters.h"
#include "console/plane/registry.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "log/info_center.h"
#include "log/info_item.h"
#include "log/info_registry.h"
#include "os/kernel/assert.h"
#include "os/kernel/semaphores.h"
#include "os/memory/allocate.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint32_t kHandledCommand = 0x13;  // bits 8 to 15 of the module's command OIDs
constexpr uint32_t kOpSet = 2;
constexpr uint32_t kResetPauseMs = 500;
constexpr uint32_t kSaveBufferBytes = 0x80000;
constexpr uint32_t kSaveHeadroom = 16;
constexpr uint32_t kPostSystemSpan = 10240;
constexpr char kEscForCr = 27;
constexpr char kEmForLf = 25;

enum CfgFileText : size_t {
  kTextSaving = 2,
  kTextSaveFailed = 3,
  kTextTooLarge = 4,
  kTextDeviceTooSmall = 5,
  kTextSaved = 7,
  kTextClearing = 9,
  kTextClearFailed = 10,
  kTextCleared = 11,
};

constexpr InfoDesc kInfoTable[] = {{kCfmInfoLog, 5, "CFM_LOG", "[string]", "[string]"}};

constexpr std::string_view kNoMemory = "\r\n No Memory !";

const char* text_of(uint32_t terminal, CfgFileText index) {
  return EXEC_GetTextTables(terminal)[kExecCfgFileTexts][index];
}

// Writes a text to the terminal; a failure goes to the log in the words given.
void tell(uint32_t terminal, std::string_view text, std::string_view failure) {
  if (EXEC_OutString(terminal, text) != 0) CFM_LogInfo(failure);
}

void tell(uint32_t terminal, CfgFileText index, std::string_view failure) {
  tell(terminal, text_of(terminal, index), failure);
}

// --- Saving ---

struct SaveBuffer {
  SaveBuffer() : bytes(static_cast<uint8_t*>(VOS_Malloc_X(kMemSaveBuffer, kSaveBufferBytes))) {}
  SaveBuffer(const SaveBuffer&) = delete;
  SaveBuffer& operator=(const SaveBuffer&) = delete;
  ~SaveBuffer() {
    if (bytes != nullptr) VOS_Free_X(bytes);
  }
  uint8_t* bytes;
};

void write_length(uint8_t* bytes, uint32_t length) {
  std::memcpy(bytes, &length, kSavedLengthBytes);
}

uint32_t report_build_failure(uint32_t terminal, uint32_t result) {
  if (result == kCfgWalkFailed) {
    tell(terminal, kTextDeviceTooSmall,
         "\r\nIt isn't OK when outputting building current config unsuccessfully information to "
         "the terminal.");
  }
  tell(terminal, kTextSaveFailed,
       "\r\nIt isn't OK when outputting building current config unsuccessfully information to the "
       "terminal.");
  return 1;
}

// The storage semaphore, held for the device writes alone and never across a write to a
// terminal, which may wait for its reader as long as the line's idle limit while every save and
// reset waits for the semaphore.
class StorageHold {
 public:
  StorageHold() : semaphore_(cfm_storage_semaphore()) {
    if (semaphore_ != 0 && VOS_Sm_P(semaphore_, kVosWait) != 0) semaphore_ = 0;
  }
  StorageHold(const StorageHold&) = delete;
  StorageHold& operator=(const StorageHold&) = delete;
  ~StorageHold() {
    if (semaphore_ != 0) VOS_Sm_V(semaphore_);
  }
  explicit operator bool() const { return semaphore_ != 0; }

 private:
  uint32_t semaphore_;
};

uint32_t write_saved(uint32_t terminal, uint8_t* bytes, uint32_t length) {
  {
    const StorageHold hold;
    if (!hold) return 1;
    if (CFM_WriteDevice(length + kSavedLengthBytes, 0, bytes) == kDeviceOk) return 0;
    // Better no saved configuration than half of one.
    write_length(bytes, 0);
    CFM_WriteDevice(kSavedLengthBytes, 0, bytes);
  }
  tell(terminal, kTextSaveFailed,
       "\r\nIt isn't OK when outputting saving unsuccessfully information to the terminal.");
  return 1;
}

// --- Display of the saved configuration ---

constexpr ExecMsgRow kNoFreeMemory = {1, "\r\nNo free memory to alloc.", "\r\n没有空闲内存可分配。",
                                      "\r\nNo free memory to alloc."};
constexpr ExecMsgRow kUnreadable = {2, "\r\nFailed to read flash or configure file doesn't exist.",
                                    "\r\n读取闪存失败或配置文件不存在。",
                                    "\r\nFailed to read flash or configure file doesn't exist."};
constexpr ExecMsgRow kTooBig = {3, "\r\nFile is too big.", "\r\n文件太大。",
                                "\r\nFile is too big."};

// --- Confirmations ---

struct Question {
  const char* english;
  const char* chinese;  // UTF-8
};

constexpr Question kSaveQuestion = {
    "\r\nThe current configuration will be written to the device.\t\t\t\n\rAre you sure?[Y/N]",
    "\r\n当前配置将被写入设备。\t\t\t\n\r确定吗？[Y/N]"};
constexpr Question kResetQuestion = {
    "\r\nThe action will delete the saved configuration in the flash.\t\t\t\n\rThe configuration "
    "will be erased to reconfigure.\t\t\t\n\rAre you sure?[Y/N]",
    "\r\n此操作将删除闪存中保存的配置。\t\t\t\n\r配置将被擦除以重新配置。\t\t\t\n\r确定吗？[Y/N]"};
constexpr Question kStartupSoftQuestion = {"\r\nStartup from the system-software %s?[Y/N]:",
                                           "\r\n从系统软件 %s 启动吗？[Y/N]:"};
constexpr Question kStartupCfgQuestion = {"\r\nStartup from the saved-configuration %s?[Y/N]:",
                                          "\r\n从保存的配置 %s 启动吗？[Y/N]:"};

const char* question_text(const Question& question, uint32_t terminal) {
  return EXEC_GetLanguage(terminal) == kExecChinese ? exec_gbk_text(question.chinese)
                                                    : question.english;
}

// 0 for a Y, else 1.
uint32_t ask(uint32_t terminal, std::string_view question) {
  if (EXEC_OutString(terminal, question) != 0) return 1;
  return EXEC_Confirm(terminal) == kExecAnswered ? 0 : 1;
}

// The confirmed command carries a record that says so, which the handler acts on.
uint32_t confirm_command(CliVector** words, uint32_t terminal, const Question& question,
                         uint32_t confirmed) {
  if (words == nullptr || *words == nullptr) return 1;
  if (ask(terminal, question_text(question, terminal)) != 0) return 1;
  return CLI_AddParaWord(confirmed, "INTEGER", "0", **words);
}

uint32_t confirm_startup(uint32_t terminal, const char* file, const Question& question) {
  if (file == nullptr) return 2;
  const uint32_t language = EXEC_GetLangId(terminal);
  if (language != kExecEnglish && language != kExecChinese) return 1;
  const char* format =
      language == kExecChinese ? exec_gbk_text(question.chinese) : question.english;
  std::string text(format);
  text.replace(text.find("%s"), 2, file);
  return ask(terminal, text);
}

// --- Registration ---

constexpr CliMessageRow kHelp[] = {
    {0, "Save current configuration", "保存当前配置", ""},
    {1, "Reset operation", "复位操作", ""},
    {2, "The configuration that has been saved", "已经保存的配置", ""},
    {3, "Batch Command", "批处理命令", ""},
    {4, "Batch File", "批处理文件", ""},
    {5, "Config paramater for system to startup ", "配置系统启动参数 ", ""},
    {6, "Config system software for system to startup", "配置系统启动使用的系统软件", ""},
    {7, " The filename of the system software(Default directory is flash:/)",
     " 系统软件的文件名(缺省目录为 flash:/)", ""},
    {8, " For the slave board ", " 用于备用板 ", ""},
    {9, "Saved-configuration file for system to startup ", "系统启动使用的保存配置文件 ", ""},
    {10, " The filename of a saved configure file ", " 保存的配置文件的文件名 ", ""},
    {11, "Display current system information", "显示当前系统信息", ""},
    {12, "The saved configuration information ", "保存的配置信息 ", ""},
    {13, "Current configuration ", "当前配置 ", ""},
    {14, "The interface configuration information", "接口配置信息", ""},
    {15, "Interface type", "接口类型", ""},
    {16, "Interface number", "接口编号", ""},
    {17, "Interface name", "接口名称", ""},
    {18, "Display controller configuration", "显示控制器配置", ""},
    {19, "The pre-positive and post-positive configuration information", "前置和后置配置信息", ""},
    {20, "Configuration type ", "配置类型 ", ""},
    {21, "Matching output", "匹配输出", ""},
    {22, "File name ", "文件名 ", ""},
    {23, "Begin with the line that matches", "从匹配的行开始", ""},
    {24, "Match the character strings including with the regular expression",
     "匹配包含正则表达式的字符串", ""},
    {25, "Match the character strings excluding with the regular expression",
     "匹配不包含正则表达式的字符串", ""},
    {26, "Regular expression", "正则表达式", ""},
    {27, "This view's current configuration ", "本视图的当前配置 ", ""},
    {28, "Section details", "段详细信息", ""},
    {29, "Display the configuration for startup", "显示启动配置", ""},
    {30, "The status information of this interface", "本接口的状态信息", ""},
    {31, " The name of specific file( *.cfg ) ", " 指定文件的名称( *.cfg ) ", ""},
};

uint32_t check_cfg_type(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return word == nullptr ? 1 : CFM_CheckCfgType(word);
}

struct ElementRow {
  const char* text;
  uint32_t oid;
  uint32_t help;
  uint32_t value = kCliNone;
  CmdCheckCallback check = nullptr;
  CmdHelpCallback help_callback = nullptr;
};

// Defines the rows as $1, $2 ... of a new vector: null when memory is short. A refused row is
// reported and keeps its position.
CliVector* define(std::span<const ElementRow> rows) {
  CliVector* elements = CLI_VectorInit(1);
  if (elements == nullptr) {
    VOS_Assert_X(false);
    return nullptr;
  }
  for (const ElementRow& row : rows) {
    VOS_Assert_X(CLI_DefineCmdElement(row.text, row.oid, kCliNone, kCliNone, row.check,
                                      row.help_callback, kCliNone, row.value, kCliNone, kHelp,
                                      row.help, *elements) == kCliOk);
  }
  return elements;
}

uint32_t install(std::string_view view_type, std::string_view text, uint32_t level,
                 const CliVector& elements, CliVector* extended, CmdPreCheck pre_check) {
  const uint32_t result =
      CLI_InstallCmd(view_type, text, level, elements, extended, pre_check, 0, 0);
  VOS_Assert_X(result == kCliOk);
  return result;
}

constexpr uint32_t kNoOid = kCliNone;
constexpr uint32_t kLevelMonitor = 1;
constexpr uint32_t kLevelSystem = 2;

uint32_t register_save() {
  const ElementRow rows[] = {{"save", kNoOid, 0}};
  CliVector* elements = define(rows);
  if (elements == nullptr) return kCliRefused;
  const uint32_t result =
      install("shell", " $1 ", kLevelSystem, *elements, nullptr, CFM_SaveConfirm);
  CLI_FreeCmdElementVec(elements);
  return result;
}

uint32_t register_startup() {
  const ElementRow rows[] = {
      {"startup", kNoOid, 5},
      {"system-software", kNoOid, 6},
      {"STRING<5-56>", kCfmOidSystemSoftware, 7},
      {"slave-board", kCfmOidSlaveBoard, 8},
      {"saved-configuration", kNoOid, 9},
      {"STRING<4-56>", kCfmOidStartupCfgFile, 10},
  };
  CliVector* elements = define(rows);
  if (elements == nullptr) return kCliRefused;
  install("shell", " $1 $2 $3 ", kLevelSystem, *elements, nullptr, nullptr);
  const uint32_t result = install("shell", " $1 $5 $6 ", kLevelSystem, *elements, nullptr, nullptr);
  CLI_FreeCmdElementVec(elements);
  return result;
}

uint32_t register_reset() {
  const ElementRow rows[] = {{"reset", kNoOid, 1}, {"saved-configuration", kNoOid, 2}};
  CliVector* elements = define(rows);
  if (elements == nullptr) return kCliRefused;
  const uint32_t result =
      install("shell", " $1 $2", kLevelSystem, *elements, nullptr, CFM_ResetConfirm);
  CLI_FreeCmdElementVec(elements);
  return result;
}

uint32_t register_execute() {
  const ElementRow rows[] = {{"execute", kCfmOidExecute, 3}, {"STRING", kCfmOidBatchFile, 4}};
  CliVector* elements = define(rows);
  if (elements == nullptr) return kCliRefused;
  const uint32_t result = install("system", " $1 $2 ", kLevelSystem, *elements, nullptr, nullptr);
  CLI_FreeCmdElementVec(elements);
  return result;
}

constexpr std::string_view kCurrentCfgTemplate =
    " $1 { $3 [ $4  [ $5 [ $6 ] | $7 ] | $8 [ $9 [ $10 ] | $11 ] | $12 [ $13 ] ] } [ $16 { $17 | "
    "$18 | $19 } $20 ] ";

uint32_t register_display() {
  const ElementRow rows[] = {
      {"display", kNoOid, 11},
      {"saved-configuration", kCfmOidSavedCfg, 12},
      {"current-configuration", kCfmOidCurrentCfg, 13},
      {"interface", 0x1711305, 14},
      {"STRING", 0x1711306, 15, kCliNone, IFC_CheckTypeWordElement<IFC_IfNameParaType>},
      {"STRING", 0x1711307, 16, kCliNone, IFC_CheckNumberElement<IFC_IfNameParaType, 0x1711306>},
      {"STRING", 0x1711308, 17, kCliNone, IFC_CheckWholeNameElement<IFC_IfNameParaType>},
      {"controller", 0x1711309, 18},
      {"STRING", 0x171130a, 15, kCliNone, IFC_CheckTypeWordElement<IFC_ControllerParaType>},
      {"STRING", 0x171130b, 16, kCliNone,
       IFC_CheckNumberElement<IFC_ControllerParaType, 0x171130a>},
      {"STRING", 0x171130c, 17, kCliNone, IFC_CheckWholeNameElement<IFC_ControllerParaType>},
      {"configuration", 0x171130d, 19},
      {"STRING", 0x171130e, 20, kCliNone, check_cfg_type, CFM_CfgTypeHelp},
      {">", kNoOid, 21},
      {"STRING<1-64>", 0x171130f, 22},
      {"|", kNoOid, 21},
      {"begin", 0x1711310, 23, 1},
      {"include", 0x1711310, 24, 2},
      {"exclude", 0x1711310, 25, 3},
      {"TEXT", 0x1711311, 26},
      {"this", kCfmOidThis, 27},
      {"section-details", kCfmOidSectionDetails, 28},
      {"startup", kCfmOidStartup, 29},
      {"interface", kCfmOidThisInterface, 30},
  };
  CliVector* elements = define(rows);
  if (elements == nullptr) return kCliRefused;
  // Shared by the records of the commands that carry them, which keep it.
  CliVector* extended = CLI_VectorInit(1);
  VOS_Assert_X(extended != nullptr);
  if (extended != nullptr) {
    VOS_Assert_X(CLI_DefineExtendCmdElement(kExtendIfIndex, kCfmOidIfIndex, *extended, kCliNone, "",
                                            "", kCliNone, kCliNone) == kCliOk);
    VOS_Assert_X(CLI_DefineExtendCmdElement(kExtendViewName, kCfmOidViewName, *extended, kCliNone,
                                            "", "", kCliNone, kCliNone) == kCliOk);
  }
  install(kEveryViewType, kCurrentCfgTemplate, kLevelMonitor, *elements, nullptr, nullptr);
  install(kEveryViewType, " $1 $2 ", kLevelMonitor, *elements, nullptr, nullptr);
  install(kEveryViewType, " $1 $21 ", kLevelMonitor, *elements, extended, nullptr);
  for (const uint32_t kind : {kViewInterface, kViewController}) {
    VOS_Assert_X(CLI_InstallCmdInKind(kind, " $1 $21 $24 ", kLevelMonitor, *elements, extended,
                                      nullptr, 0, 0) == kCliOk);
  }
  install("hidecmd", " $1 $22 ", kLevelMonitor, *elements, extended, nullptr);
  const uint32_t result =
      install(kEveryViewType, " $1 $23 ", kLevelMonitor, *elements, extended, nullptr);
  CLI_FreeCmdElementVec(elements);
  return result;
}

// --- The handler ---

// What the records of a request ask for: the actions run in record order, "display this" after
// them.
struct Requested {
  bool this_view = false;
  bool interface = false;
};

uint32_t run_action(uint32_t oid, const CfgMsg* request, uint32_t terminal, Requested& asked) {
  switch (oid) {
    case kCfmOidSaveConfirmed:
      return CFM_SaveCfg(terminal);
    case kCfmOidResetConfirmed:
      return CFM_ResetSavedCfg(terminal);
    case kCfmOidSavedCfg:
      return CFM_DisplaySavedCfg(terminal);
    case kCfmOidCurrentCfg:
      return CFM_DisplayCurrentCfg(request);
    case kCfmOidExecute:
      return CFM_ExecuteBatch(request);
    case kCfmOidSectionDetails:
      return CFM_DisplaySectionDetails(terminal);
    case kCfmOidThis:
      asked.this_view = true;
      return 0;
    case kCfmOidThisInterface:
      asked.interface = true;
      return 0;
    default:
      return 0;
  }
}

uint32_t show_this(const CfgMsg* request, uint32_t terminal, const Requested& asked) {
  if (asked.interface) return CFM_DisplayThisIf(request);
  EXEC_SetBuildCfgFlag(terminal, 1);
  const uint32_t result = CFM_DisplayThisCfg(request);
  EXEC_SetBuildCfgFlag(terminal, 0);
  return result;
}

}  // namespace

uint32_t CFM_RegInfo() { return VOS_Assert_X(IC_RegInfoDesc("CFM", kInfoTable) == 0) ? 0 : 1; }

uint32_t CFM_LogInfo(std::string_view text) {
  InfoItem item = IC_CreateInfo();
  if (!item) return 0;
  const uint32_t result = add_info_text(item, text);
  if (result != 0) return result;
  return IC_SendInfo(kCfmInfoLog, std::move(item));
}

uint32_t CFM_SaveCfg(uint32_t terminal) {
  tell(terminal, kTextSaving,
       "\r\nIt isn't OK when outputting writting flash prompt information to the terminal.");
  const SaveBuffer buffer;
  if (buffer.bytes == nullptr) {
    tell(terminal, kNoMemory,
         "\r\nIt isn't OK when outputting no memory information to the terminal.");
    return 1;
  }
  CfmText text{reinterpret_cast<char*>(buffer.bytes + kSavedLengthBytes), 0,
               kSaveBufferBytes - kSavedLengthBytes};
  text.data[0] = '\0';
  const uint32_t built = CFM_BuildCfgText(text);
  if (built != 0) return report_build_failure(terminal, built);
  write_length(buffer.bytes, text.length);
  if (text.length + kSaveHeadroom > kSaveBufferBytes) {
    tell(terminal, kTextTooLarge,
         "\r\nIt isn't OK when outputting too large config information to the terminal.");
    return 1;
  }
  if (write_saved(terminal, buffer.bytes, text.length) != 0) return 1;
  tell(terminal, kTextSaved,
       "\r\nIt isn't OK when outputting saving successfully information to the terminal.");
  return 0;
}

uint32_t CFM_ResetSavedCfg(uint32_t terminal) {
  EXEC_OutString(terminal, text_of(terminal, kTextClearing));
  VOS_T_Delay(kResetPauseMs);
  bool cleared = false;
  {
    const StorageHold hold;
    if (!hold) return 1;
    uint8_t zero[kSavedLengthBytes]{};
    cleared = CFM_WriteDevice(kSavedLengthBytes, 0, zero) == kDeviceOk;
  }
  EXEC_OutString(terminal, text_of(terminal, cleared ? kTextCleared : kTextClearFailed));
  return cleared ? 0 : kCfmDeviceWriteFailed;
}

std::vector<const char*> cfm_chinese_texts() {
  std::vector<const char*> texts;
  for (const CliMessageRow& row : kHelp) texts.push_back(row.chinese);
  for (const Question* question :
       {&kSaveQuestion, &kResetQuestion, &kStartupSoftQuestion, &kStartupCfgQuestion}) {
    texts.push_back(question->chinese);
  }
  for (const ExecMsgRow* row : {&kNoFreeMemory, &kUnreadable, &kTooBig}) {
    texts.push_back(row->chinese);
  }
  texts.push_back(kCfgTypeHelpChinese);
  for (const char* text : cfm_display_chinese_texts()) texts.push_back(text);
  return texts;
}

void cfm_restore_post_system_bytes(char* text, uint32_t length) {
  const uint32_t span = length > kPostSystemSpan ? kPostSystemSpan : length;
  if (span < 2) return;
  for (uint32_t i = length - (span - 1); i < length; ++i) {
    if (text[i] == kEscForCr) text[i] = '\r';
    if (text[i] == kEmForLf) text[i] = '\n';
  }
}

namespace {

// What the display of the saved configuration read: the text, or the row that says why none.
struct SavedRead {
  PoolPtr<char> text;
  uint32_t length = 0;
  const ExecMsgRow* refusal = nullptr;
  uint32_t result = 0;
};

// The length word and the text of one save: both are read under the storage semaphore, so that a
// save in between cannot give the text of one save with the length of another. A device that
// holds less than its length word names leaves the rest zero.
SavedRead read_one_save() {
  const StorageHold hold;
  SavedHeader header{};
  if (cfm_read_saved_header(header) != kDeviceOk) return {nullptr, 0, &kUnreadable, 0};
  if (header.length < 0) return {};
  const auto length = static_cast<uint32_t>(header.length);
  if (length >= kSavedTextLimit) return {nullptr, 0, &kTooBig, 0};
  SavedRead read{PoolPtr<char>(static_cast<char*>(VOS_Malloc_X(kMemSaveBuffer, length + 1))),
                 length, nullptr, 0};
  if (!read.text) return {nullptr, 0, &kNoFreeMemory, 1};
  std::memset(read.text.get(), 0, length + 1);
  const uint32_t result =
      CFM_ReadDevice(length, header.text_offset, reinterpret_cast<uint8_t*>(read.text.get()));
  if (result != kDeviceOk) return {nullptr, 0, &kUnreadable, result};
  return read;
}

}  // namespace

// The text is written once the storage semaphore is let go: the reader may take as long as the
// line's idle limit.
uint32_t CFM_DisplaySavedCfg(uint32_t terminal) {
  const SavedRead read = read_one_save();
  if (read.refusal != nullptr) {
    EXEC_OutText(terminal, read.refusal);
    return read.result;
  }
  if (!read.text) return 0;
  char* text = read.text.get();
  auto shown = static_cast<uint32_t>(strnlen(text, read.length));
  // What a damaged length word reaches past the last save's end is an older save's, which the
  // start does not take either.
  if (const size_t end = cfm_first_save_end({text, shown}); end < shown) {
    shown = static_cast<uint32_t>(end);
    text[shown] = '\0';
  }
  cfm_restore_post_system_bytes(text, shown);
  EXEC_OutStringToLog(terminal, text);
  return 0;
}

uint32_t CFM_ExecuteBatch(const CfgMsg* request) {
  std::array<char, kCfmBatchNameMax + 1> name{};
  uint32_t length = 0;
  CFG_GetParaStringByOID(request, 0, kCfmOidBatchFile, name, length);
  return 0;
}

uint32_t CFM_SaveConfirm(CliVector** words, uint32_t terminal) {
  return confirm_command(words, terminal, kSaveQuestion, kCfmOidSaveConfirmed);
}

uint32_t CFM_ResetConfirm(CliVector** words, uint32_t terminal) {
  return confirm_command(words, terminal, kResetQuestion, kCfmOidResetConfirmed);
}

uint32_t CFM_StartupSoftConfirm(uint32_t terminal, const char* file) {
  return confirm_startup(terminal, file, kStartupSoftQuestion);
}

uint32_t CFM_StartupCfgConfirm(uint32_t terminal, const char* file) {
  return confirm_startup(terminal, file, kStartupCfgQuestion);
}

uint32_t CFM_RegCmd() {
  register_save();
  register_startup();
  register_reset();
  register_execute();
  return register_display();
}

uint32_t CFM_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  VOS_Assert_X(CFG_CheckMsg(request) == 0);
  VOS_Assert_X(((CFG_GetLastParaOID(request) >> 8) & 0xFF) == kHandledCommand);
  VOS_Assert_X(CFG_GetBlockCount(request) == 1 && CFG_GetMsgReserved(request) == 0 &&
               CFG_GetMsgOpType(request) == kOpSet);
  const uint32_t created = CFG_CreateReplyMsg(request, reply);
  if (created != 0) {
    reply = request;
    CFG_SetMsgError(reply, created, kCfmErrorIndex);
    return created;
  }
  uint32_t result = 0;
  if (CFG_GetMsgOpType(request) == kOpSet) {
    const uint32_t terminal = CFG_GetTermIndex(request);
    const uint32_t count = CFG_GetParaCount(request);
    Requested asked;
    for (uint32_t index = 0; index < count; ++index) {
      const uint32_t oid = CFG_GetParaOID(request, 0, index);
      result = run_action(oid, request, terminal, asked);
      if (result != 0) {
        CFG_FreeMsg(request);
        CFG_SetMsgError(reply, result, kCfmErrorIndex);
        return result;
      }
    }
    // Its failure goes into the reply as the actions' do, or the command would pass for done.
    if (asked.this_view) result = show_this(request, terminal, asked);
    if (result != 0) CFG_SetMsgError(reply, result, kCfmErrorIndex);
  }
  CFG_FreeMsg(request);
  return result;
}

}  // namespace yrn
