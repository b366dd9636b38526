// The help rows of the command line's own commands.

#include "console/cli/builtin_texts.h"

#include "console/cli/command_handler.h"

namespace yrn {
namespace {

constexpr CliMessageRow kCommonTexts[kCommonTextRows] = {
    {0, "Cancel current setting", "取消当前设置", ""},
    {1, "Display current system information", "显示当前系统信息", ""},
    {2, "Enable system debugging functions", "打开系统调试开关", ""},
    {3, "Exit from current command view", "从当前命令视图退出", ""},
    {4, "Reset operation", "复位操作", ""},
};

constexpr CliMessageRow kOwnTexts[kCliTextRows] = {
    {0, "Display Current System Information", "显示当前系统信息", ""},
    {1, "System Information for Diagnosis", "用于诊断的系统信息", ""},
    {2, "Information for specific module", "指定模块的信息", ""},
    {3, " Modify super password parameters ", " 修改super口令参数 ", ""},
    {4, " Specify password", " 指定口令", ""},
    {5, " Specify the entering password of the specified priority ", " 指定进入该优先级的口令 ",
     ""},
    {6, " Priority level ", " 优先级 ", ""},
    {7, " Display password with plain text ", " 以明文显示口令 ", ""},
    {8, " Display password with cipher text ", " 以密文显示口令 ", ""},
    {9, " Plain text password string ", " 明文口令字符串 ", ""},
    {10, " Plain text/cipher text password string", " 明文/密文口令字符串", ""},
    {11, " Undo Command Group", " 取消命令组", ""},
    {12, " List commands", " 列出命令", ""},
    {13, " List all command elements", " 列出所有命令元素", ""},
    {14, " List all command antitypes", " 列出所有命令原型", ""},
    {15, " List all command element's cost memory", " 列出所有命令元素占用的内存", ""},
    {16, " Debugging functions ", " 调试功能 ", ""},
    {17, " Cmdline module ", " 命令行模块 ", ""},
    {18, " Configure message debugging functions", " 配置消息调试功能", ""},
    {19, " Command visibility debugging functions  ", " 命令可见性调试功能  ", ""},
    {20, " Command parser", " 命令解析器", ""},
    {21, " Storage buffer of commands ", " 命令的存储缓冲区 ", ""},
    {22, " Clear cache content ", " 清除缓存内容 ", ""},
    {23, " Display current system information ", " 显示当前系统信息 ", ""},
    {24, " Parser statistic ", " 解析统计 ", ""},
    {25, " Parser detail ", " 解析详情 ", ""},
    {26, " Specify the parameters of terminal user-interface ", " 指定终端用户界面的参数 ", ""},
    {27, " Specify the language environment ", " 指定语言环境 ", ""},
    {28, " English environment ", " 英文环境 ", ""},
    {29, " Chinese environment ", " 中文环境 ", ""},
    {30, " Russian environment ", " 俄文环境 ", ""},
    {31, " Privilege current user a specified priority level ", " 将当前用户设为指定的优先级 ", ""},
    {32, " Priority level ", " 优先级 ", ""},
    {33, " Specify the host name ", " 指定主机名 ", ""},
    {34, " Host name (1 to 30 characters) ", " 主机名（1到30个字符） ", ""},
    {35, " Define the login banner ", " 定义登录标题 ", ""},
    {36, " Specify the start banner of session ", " 指定会话开始时的标题 ", ""},
    {37, " Specify the banner entering the terminal user-interface ",
     " 指定进入终端用户界面时的标题 ", ""},
    {38, " Specify the login authentication banner ", " 指定登录认证时的标题 ", ""},
    {39, " Specify the banner of today ", " 指定当日标题 ", ""},
    {40, "Set header text, end with specified character", "设置标题文本，以指定的字符结束", ""},
    {41, "Filename of banner ", "标题文件名 ", ""},
    {42, "Specify filename of banner ", "指定标题文件名 ", ""},
    {43, "Specify information of banner ", "指定标题信息 ", ""},
    {44, " Exit monitor view ", " 退出监视视图 ", ""},
    {45, " Priority level ", " 优先级 ", ""},
    {46, " Enter the system view", " 进入系统视图", ""},
    {47, " Enter the memory configuration view", " 进入内存配置视图", ""},
    {48, " Configuration from terminal", " 从终端配置", ""},
    {49, " Exit the current view", " 退出当前视图", ""},
    {50, " Exit to user view ", " 退回用户视图 ", ""},
    {51, " Specify the command level ", " 指定命令级别 ", ""},
    {52, " Command view name ", " 命令视图名 ", ""},
    {53, " Specified command level", " 指定的命令级别", ""},
    {54, " Priority level", " 优先级", ""},
    {55, " Restore the default level of command", " 恢复命令的缺省级别", ""},
    {56, " Command to be set right", " 要设置权限的命令", ""},
    {57, " Clock status and configuration information", " 时钟状态和配置信息", ""},
    {58, " Specify the system clock", " 指定系统时钟", ""},
    {59, " Configure time zone", " 配置时区", ""},
    {60, " Name of time zone ", " 时区名 ", ""},
    {61, " Add time zone offset ", " 增加时区偏移 ", ""},
    {62, " Minus time zone offset ", " 减少时区偏移 ", ""},
    {63, " Time zone offset ", " 时区偏移 ", ""},
    {64, " Configure summer time ", " 配置夏令时 ", ""},
    {65, " Name of time zone in summer", " 夏令时时区名", ""},
    {66, " Configure absolute summer time ", " 配置绝对夏令时 ", ""},
    {67, " Configure recurring summer time ", " 配置循环夏令时 ", ""},
    {68, " Time to start ", " 开始时间 ", ""},
    {69, " Date to start ", " 开始日期 ", ""},
    {70, " Time to end ", " 结束时间 ", ""},
    {71, " Date to end ", " 结束日期 ", ""},
    {72, " Offset to add ", " 要增加的偏移 ", ""},
    {73, " Specify the time and date", " 指定时间和日期", ""},
    {74, " Specify the time", " 指定时间", ""},
    {75, " Specify the date from 2000 to 2099", " 指定日期，从2000到2099", ""},
    {76, " System hardware and software version information", " 系统硬件和软件版本信息", ""},
    {77, "Display verbose information of system version", "显示系统版本的详细信息", ""},
    {78, " Enter hide cmd view ", " 进入隐藏命令视图 ", ""},
    {79, " Specify command view ", " 指定命令视图 ", ""},
    {80, " Specify summertime recurring time to start ", " 指定循环夏令时的开始时间 ", ""},
    {81, " Year to start ", " 开始年份 ", ""},
    {82, " Year to end ", " 结束年份 ", ""},
    {83, " Month to start ", " 开始月份 ", ""},
    {84, " Week to start ", " 开始周 ", ""},
    {85, " Day to start in week ", " 开始的星期几 ", ""},
    {86, " Month to end ", " 结束月份 ", ""},
    {87, " Week to end  ", " 结束周  ", ""},
    {88, " Day to end in week ", " 结束的星期几 ", ""},
};

constexpr CliMessageRow kSuperPasswordTexts[kSuperPasswordTextRows] = {
    {0, "The plaintext 'super' password", "明文的super口令", ""},
    {1, "The ciphertext 'super' password", "密文的super口令", ""},
    {2, " <cr>", " <cr>", ""},
    {3, "no use", "不使用", ""},
};

constexpr BuiltinNoteText kNotes[kBuiltinNotes] = {
    {"\r\nEnter system view , return user view with Ctrl+Z.",
     "\r\n进入系统视图，按Ctrl+Z返回用户视图。"},
    {"\r\nCan't get line control block.\r\n", "\r\n无法获取线路控制块。\r\n"},
    {"\r\nModuleName : %s is not registered\r\n", "\r\n模块名 : %s 未注册\r\n"},
    {"\r\nNow you enter a hidden command view for developer's testing, some commands may "
     "\r\naffect operation by wrong use, please carefully use it with TALVOR engineer' "
     "\r\ndirection.",
     "\r\n现在进入供开发人员测试用的隐藏命令视图，部分命令使用不当可能影响运行，"
     "\r\n请在TALVOR工程师的指导下谨慎使用。"},
    {"\r\nNow user privilege is %d level, and only those commands whose level is \r\nequal to or "
     "less than this level can be used.",
     "\r\n当前用户级别是 %d 级，只能使用级别等于或低于该级别的命令。"},
    {"\r\nPrivilege note: 0-VISIT, 1-MONITOR, 2-SYSTEM, 3-MANAGE",
     "\r\n级别说明: 0-参观级, 1-监控级, 2-系统级, 3-管理级"},
};

}  // namespace

std::span<const CliMessageRow, kCommonTextRows> cli_common_texts() { return kCommonTexts; }
std::span<const CliMessageRow, kCliTextRows> cli_own_texts() { return kOwnTexts; }
std::span<const CliMessageRow, kSuperPasswordTextRows> cli_super_password_texts() {
  return kSuperPasswordTexts;
}

std::span<const BuiltinNoteText, kBuiltinNotes> cli_builtin_notes() { return kNotes; }

std::string CLI_BuiltinNote(uint32_t terminal, BuiltinNote note) {
  const BuiltinNoteText& text = kNotes[static_cast<size_t>(note)];
  return CLI_InLanguage(terminal, text.english, text.chinese);
}

}  // namespace yrn
