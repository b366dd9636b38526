// The interface layer's information descriptions: its log items and its trap items, which the
// start-up registers with the information center under "IFNET". Constant data. The information
// center takes an item's row by the number in its id, so the rows stand in the order of their
// numbers; the ids of the three index rows set bit 15, which it ignores.

#include "net/iface/information_tables.h"

#include <string>

#include "base/gbk.h"
#include "net/iface/console_hooks.h"

namespace yrn {
namespace {

constexpr InfoDesc kLogItems[] = {
    {0x501000, 5, "UPDOWN", "Interface [STRING] Turns into [STRING] state",
     "接口[STRING]进入[STRING]状态"},
    {0x501001, 5, "SHUT", "Interface [STRING] has already been shutdown", "接口[STRING]已经被关闭"},
    {0x501002, 5, "NOSHUT", "Interface [STRING] is not shutdown", "接口[STRING]没有被关闭"},
    {0x501003, 5, "IFSHOW", "Interface [STRING], Index = [ULONG]", "接口[STRING]，索引 = [ULONG]"},
    {0x501004, 5, "DWLOAD", "Interface manager  begins download index array",
     "接口管理开始下载索引数组"},
    {0x501005, 5, "QUE",
     "Message enters queue.The message ID is [ULONG],and the Message type is [ULONG]",
     "消息进入队列。消息号为[ULONG]，消息类型为[ULONG]"},
    {0x501006, 5, "MSG", "Drop a message,whose ID is [ULONG], and the message type is [ULONG] ",
     "丢弃一个消息，消息号为[ULONG]，消息类型为[ULONG] "},
    {0x501007, 5, "MSG",
     "Delete a message from queue.The message ID is [ULONG],  and type is [ULONG]",
     "从队列中删除一个消息。消息号为[ULONG]，类型为[ULONG]"},
    {0x501008, 5, "IPC", " IPC Creating the transmission channel successfully",
     " IPC成功创建传输通道"},
    {0x501009, 5, "MSG", "IPC transmitted a message OK", "IPC成功发送一个消息"},
    {0x50100A, 5, "MSG", "IPC transmitted ACK", "IPC发送了确认"},
    {0x50100B, 5, "MSG", "IPC transmitted NAK messge successfully", "IPC成功发送否认消息"},
    {0x50100C, 5, "MSG",
     "IPC successfully transmitted the message whose ID is [STRING], type is [STRING], message "
     "mode is [STRING], Slot is [ULONG], Return Value is [ULONG]",
     "IPC成功发送消息，消息号为[STRING]，类型为[STRING]，消息方式为[STRING]，槽位为[ULONG]"
     "，返回值为[ULONG]"},
    {0x50100D, 5, "MSG", "This is an ack", "这是一个确认"},
    {0x50100E, 5, "MSG", "This is an nak", "这是一个否认"},
    {0x50100F, 5, "TIMER", "IPC Timer ID = [ULONG]", "IPC定时器号 = [ULONG]"},
    {0x501010, 5, "TIMER", "Interface manager resizes timer ID = [ULONG], board = [ULONG]",
     "接口管理调整定时器号 = [ULONG]，单板 = [ULONG]"},
    {0x501011, 5, "TIMER", "Interface manager resizes timer ID = [ULONG] to MAX,board = [ULONG]",
     "接口管理将定时器号 = [ULONG]调整为最大，单板 = [ULONG]"},
    {0x501012, 5, "MSG", "IPC sends ACK  success after resending [ULONG] times",
     "IPC重发[ULONG]次后成功发送确认"},
    {0x501013, 5, "MSG", "IPC sends NAK  success after resending [ULONG] times",
     "IPC重发[ULONG]次后成功发送否认"},
    {0x501014, 5, "MSG", "The message whose ID is [ULONG], and type is [ULONG]",
     "消息号为[ULONG]，类型为[ULONG]的消息"},
    {0x501015, 5, "MSG",
     "Delete the timeout message of a time whose slot is [ULONG], and type is [ULONG]",
     "删除槽位为[ULONG]、类型为[ULONG]的超时消息"},
    {0x501016, 5, "MSG", "The main processing unit drop the message broadcast by itself.",
     "主处理单元丢弃自己广播的消息。"},
    {0x501017, 5, "DEV", "IPC transmitted DEV message successfully", "IPC成功发送设备消息"},
    {0x501018, 5, "DEV", "IPC creates the device channel successfully", "IPC成功创建设备通道"},
    {0x501019, 5, "DEV", "IPC sends DEVLINK,Device Name is [STRING]",
     "IPC发送设备链，设备名为[STRING]"},
    {0x50101A, 5, "DEV", "IPC transmitted DEV OK", "IPC成功发送设备"},
    {0x50101B, 5, "DEV", "IPC transmitted device message acknowledgment successfully",
     "IPC成功发送设备消息确认"},
    {0x50101C, 5, "DEV", "The MPU create the device string named [STRING]",
     "主处理单元创建名为[STRING]的设备串"},
    {0x50101D, 5, "DEV", "Begin to dump devlink", "开始输出设备链"},
    {0x50101E, 5, "DEV", "DEVLINK serial=[ULONG]", "设备链序号=[ULONG]"},
    {0x50101F, 5, "DEV", "Device name is [STRING], slot = [ULONG]",
     "设备名为[STRING]，槽位 = [ULONG]"},
    {0x501020, 5, "DEV", "End of dump ", "输出结束 "},
    {0x501021, 7, "FIB", "[STRING]: FIB is invalid", "[STRING]：转发表无效"},
    {0x501022, 7, "ATINDEX", "[STRING]: AT INDEX is invalid", "[STRING]：AT索引无效"},
    {0x501023, 7, "ATINDEX", "[STRING]: AT INDEX is not exist", "[STRING]：AT索引不存在"},
    {0x501024, 7, "VLINK", "[STRING]: VLINK is not exist", "[STRING]：虚链路不存在"},
    {0x501025, 5, "MSGOUT", "[STRING]", "[STRING]"},
    {0x501026, 5, "CMD", "Not support by the distribution.The command number is [STRING]",
     "分布式不支持。命令号为[STRING]"},
    {0x501027, 5, "BOARD", "[ULONG] board is UP", "[ULONG]单板已启动"},
    {0x501028, 5, "UPDOWN",
     "Line protocol on the interface [STRING] turns into [STRING] state \r\n",
     "接口[STRING]的线路协议进入[STRING]状态 \r\n"},
    {0x501029, 5, "UPDOWN", "PPP IPCP protocol on the interface [STRING] turns in [STRING] state ",
     "接口[STRING]的PPP IPCP协议进入[STRING]状态 "},
    {0x50102A, 5, "SHUT", "The [STRING] interface has been shut down", "[STRING]接口已经被关闭"},
    {0x50102B, 5, "INDEX", "Begin to dump index of [ULONG] board ", "开始输出[ULONG]单板的索引 "},
    {0x50102C, 5, "DEV", "The interface board transmits the device string named  [STRING]",
     "接口板发送名为[STRING]的设备串"},
    {0x50102D, 5, "IFNET",
     "Interface manager Creates interface structure according to the device named [STRING]",
     "接口管理根据名为[STRING]的设备创建接口结构"},
    {0x50102E, 5, "PORT", "Interface manager clear port information", "接口管理清除端口信息"},
    {0x50102F, 5, "MSG", "Interface manager timeout board is [ULONG] ",
     "接口管理超时的单板为[ULONG] "},
    {0x501030, 5, "CREATE",
     "The subinterface can be created on conditon that FR, X25 or ETHERNET protocol information is "
     "encapsulated on the link layer",
     "只有链路层封装了FR、X25或以太网协议时才能创建子接口"},
    {0x501031, 5, "MSG", "The packet is oversized and cannot compact", "报文过大，无法压缩"},
    {0x501032, 5, "TEMP",
     "The [STRING] interface is a temporary interface ,on which the command view cannot be set ",
     "[STRING]接口是临时接口，不能进入其命令视图 "},
    {0x501033, 5, "MTU", "The valid Ethernet port MTU value ranges from 46 to 1500 ",
     "以太网端口的有效MTU值范围为46到1500 "},
    {0x501034, 5, "MTU", "The valid MTU value of this port ranges from 46 to 1500 ",
     "此端口的有效MTU值范围为46到1500 "},
    {0x501035, 5, "DESCPT", "The characters describing is no longer than 80 characters ",
     "描述不能超过80个字符 "},
    {0x501036, 5, "SNMP",
     "Interface manager receives an illegal table ID from the configuration managment platform",
     "接口管理从配置管理平台收到非法的表号"},
    {0x501037, 5, "CHAN", "The group number has been used", "组号已经被使用"},
    {0x501038, 5, "SLOT", "Some of the timeslots have been used", "部分时隙已经被使用"},
    {0x501039, 5, "DEL", "The virtual-template has been used, so can't be deleted",
     "虚拟模板已被使用，不能删除"},
    {0x50103A, 5, "DEL",
     "The virtual-ethernet has been linked to physical layer, so can't be deleted",
     "虚拟以太网已连接到物理层，不能删除"},
    {0x50103B, 5, "SLOT", "The channel-set has existed", "通道组已经存在"},
    {0x50103C, 5, "BOARD", "The board [ULONG] is in place", "单板[ULONG]在位"},
    {0x50103D, 5, "BOARD", "The board [ULONG] has been unavailable", "单板[ULONG]已不可用"},
    {0x50103E, 5, "BOARD", "The [STRING] interface is available", "[STRING]接口可用"},
    {0x50103F, 5, "BOARD", "The [STRING] interface is unavailable", "[STRING]接口不可用"},
    {0x501040, 5, "BOARD", "The [ULONG] board [ULONG] adaptor is inserted",
     "[ULONG]单板的[ULONG]适配器已插入"},
    {0x501041, 5, "BOARD", "The [ULONG] board [ULONG] adaptor is removed",
     "[ULONG]单板的[ULONG]适配器已拔出"},
    {0x501042, 5, "BOARD", "Larger number, The [ULONG] board [ULONG] adaptor removed fail!",
     "编号过大，[ULONG]单板的[ULONG]适配器拔出失败！"},
    {0x501043, 5, "BOARD", "DEV compared fail, slot or adaptor insert fail",
     "设备比较失败，槽位或适配器插入失败"},
    {0x501044, 5, "BOARD", "Larger number, The [ULONG] board [ULONG] adaptor inserted fail!",
     "编号过大，[ULONG]单板的[ULONG]适配器插入失败！"},
    {0x501045, 5, "BOARD", "Append device link fail!", "追加设备链失败！"},
    {0x501046, 5, "BOARD", "The devices link is invalid", "设备链无效"},
    {0x501047, 5, "BOARD",
     "The [ULONG] board [ULONG] adaptor is removed, send the message to main board fail!",
     "[ULONG]单板的[ULONG]适配器已拔出，向主板发送消息失败！"},
    {0x501048, 5, "CREATE", "Interface creation failed.No such type.",
     "接口创建失败。没有这种类型。"},
    {0x501049, 5, "ADDTREE", "Failed to insert the name resolution tree!", "插入名字解析树失败！"},
    {0x50104A, 5, "CREATE", "Interface creation fail.The existing interface is not a temporary one",
     "接口创建失败。已存在的接口不是临时接口"},
    {0x50104B, 5, "CREATE", "Interface card interface failed.", "接口卡接口失败。"},
    {0x50104C, 5, "VA",
     "VA number under the [STRING] is beyond the limit , broadcast or multicast packet  is  "
     "discard possibly ,please config broadcast-limit link ",
     "[STRING]下的虚拟访问接口数超过限制，广播或组播报文可能被丢弃，请配置broadcast-limit link "},
    {0x50104D, 5, "BAK",
     "Interface [STRING] backup error. Its index is different from that of MainBoard([ULONG])",
     "接口[STRING]备份错误。其索引与主板的不同([ULONG])"},
    {0x50904E, 5, "INFO",
     "In constant-ifindex mode, adding a map interface [STRING] with ifindex [STRING] ",
     "固定接口索引方式下，添加映射接口[STRING]，接口索引为[STRING] "},
    {0x50904F, 5, "INFO",
     "In constant-ifindex mode, adding a new interface [STRING] with ifindex [STRING] ",
     "固定接口索引方式下，添加新接口[STRING]，接口索引为[STRING] "},
    {0x509050, 5, "INFO",
     "In normal-ifindex mode, adding a interface [STRING] with ifindex [STRING]",
     "普通接口索引方式下，添加接口[STRING]，接口索引为[STRING]"},
    {0x501051, 5, "INFO", "[STRING]", "[STRING]"},
};

constexpr InfoDesc kTrapItems[] = {
    {0x502000, 5, "INDEX", "download index array to slot [ULONG] fail",
     "向槽位[ULONG]下载索引数组失败"},
    {0x502001, 5, "DEV", "IPC sends Dev request fail", "IPC发送设备请求失败"},
    {0x502002, 5, "DEV", "Slot [ULONG] IPC creates Dev channel fail",
     "槽位[ULONG]的IPC创建设备通道失败"},
    {0x502003, 5, "DEV", "IPC sends DEV fail", "IPC发送设备失败"},
    {0x502004, 5, "DEV", "Slot [ULONG] create devlink fail", "槽位[ULONG]创建设备链失败"},
    {0x502005, 5, "DEV", "IPC sends DEV ACK fail", "IPC发送设备确认失败"},
    {0x502006, 5, "DEV", "IPC receives DEVLINK message too early", "IPC过早收到设备链消息"},
    {0x502007, 5, "MEM", "Failed to allocate memory", "分配内存失败"},
    {0x502008, 5, "MEM", "VOS Mem Zero fail", "内存清零失败"},
    {0x502009, 5, "MEM", "VOS Mem Free fail", "内存释放失败"},
    {0x50200A, 5, "MEM", "VOS Mem Copy fail", "内存复制失败"},
    {0x50200B, 5, "MBUF", "Destroy MBUF fail", "销毁报文缓冲失败"},
    {0x50200C, 5, "SPLX", "VOS_SplX fail", "退出全局临界区失败"},
    {0x50200D, 5, "QUE", "IPC creates message queue fail", "IPC创建消息队列失败"},
    {0x50200E, 5, "QUE", "Get from queue fail", "从队列读取失败"},
    {0x50200F, 5, "QUE", "Message enqueues fail", "消息入队失败"},
    {0x502010, 5, "HOT", "Interface manager HotInit Fail", "接口管理热初始化失败"},
    {0x502011, 5, "IPC", "Interface manager IpcInit Fail! ", "接口管理IPC初始化失败！ "},
    {0x502012, 5, "IPC", "Interface manager IPC register fail!", "接口管理IPC注册失败！"},
    {0x502013, 5, "INT", "Initialize [STRING] fail", "初始化[STRING]失败"},
    {0x502014, 5, "INTF", "Interface structure creates [STRING] fail", "接口结构创建[STRING]失败"},
    {0x502015, 5, "INTF", "Interface structure creates [STRING] by devlink fail",
     "接口结构根据设备链创建[STRING]失败"},
    {0x502016, 5, "IFNULL", "Interface structure is NULL", "接口结构为空"},
    {0x502017, 5, "CHAN", "IPC creates channel  fail", "IPC创建通道失败"},
    {0x502018, 4, "IPC", "IPC sending fatal Error", "IPC发送严重错误"},
    {0x502019, 5, "MSG", "IFNET receives message type error", "接口管理收到的消息类型错误"},
    {0x50201A, 5, "MSG", "IPC sends message fail", "IPC发送消息失败"},
    {0x50201B, 5, "MSG",
     "IPC sends message fail: ID is [STRING], Type is [STRING], Mode is [STRING], Slot = [ULONG],  "
     "Return Value = [ULONG]",
     "IPC发送消息失败：消息号为[STRING]，类型为[STRING]，方式为[STRING]，槽位 = [ULONG]，返回值 = "
     "[ULONG]"},
    {0x50201C, 5, "MTU", "The  MTU value must be 0-1500", "MTU值必须在0-1500之间"},
    {0x50201D, 5, "KEEP", "The keepalive must be 0-32767", "保持时间必须在0-32767之间"},
    {0x50201E, 5, "INDEX", "The index number is too big", "索引号过大"},
    {0x50201F, 5, "RPC", "RPC fail", "远程过程调用失败"},
    {0x502020, 5, "TIMER", "IPC creates Timer:[ULONG] error!", "IPC创建定时器[ULONG]出错！"},
    {0x502021, 5, "MSG", "Resend message fail, times = [ULONG]", "重发消息失败，次数 = [ULONG]"},
    {0x502022, 5, "INDEX", "Index can not be malloced enough memory", "索引无法分配足够的内存"},
    {0x502023, 5, "NO", "No such an interface", "没有这个接口"},
    {0x502024, 5, "DEL", "Interface [STRING] has been deleted", "接口[STRING]已经被删除"},
    {0x502025, 5, "INFO", "Registering information to information center fail",
     "向信息中心注册信息失败"},
    {0x502026, 5, "REQ", "IO board [ULONG] sending request for creating ifnet to main board fail",
     "接口板[ULONG]向主板发送创建接口的请求失败"},
    {0x502027, 5, "REQ",
     "IO board [ULONG] adaptor [ULONG] sending request for inserting adaptor fail",
     "接口板[ULONG]的适配器[ULONG]发送插入适配器的请求失败"},
    {0x502028, 5, "REQ",
     "IO board [ULONG] adaptor [ULONG] sending request for inserting adaptor Time out",
     "接口板[ULONG]的适配器[ULONG]发送插入适配器的请求超时"},
    {0x502029, 5, "REQ",
     "IO board [ULONG] adaptor [ULONG] sending message for removing adaptor Time out",
     "接口板[ULONG]的适配器[ULONG]发送拔出适配器的消息超时"},
    {0x50202A, 5, "REQ", "IO board [ULONG] adaptor [ULONG] inserted and created fail",
     "接口板[ULONG]的适配器[ULONG]插入后创建失败"},
    {0x50202B, 5, "TRAP", "[oid]Interface [INTEGER] Turns into Up state",
     "[oid]接口[INTEGER]进入Up状态"},
    {0x50202C, 5, "TRAP", "[oid]Interface [INTEGER] Turns into Down state",
     "[oid]接口[INTEGER]进入Down状态"},
};

constexpr uint32_t kConsoleLine = 0;

}  // namespace

std::span<const InfoDesc> IF_LogInfoTable() { return kLogItems; }

std::span<const InfoDesc> IF_TrapInfoTable() { return kTrapItems; }

IfRegFailText IF_IcRegFailText(bool traps) {
  if (traps) {
    return {"\r\nFailed to register the IFNET alarm descriptions with the information center",
            "\r\n向信息中心注册IFNET告警描述失败"};
  }
  return {"\r\nFailed to register the IFNET log descriptions with the information center",
          "\r\n向信息中心注册IFNET日志描述失败"};
}

uint32_t IF_IcReg() {
  for (const bool traps : {false, true}) {
    if (IC_RegInfoDesc("IFNET", traps ? IF_TrapInfoTable() : IF_LogInfoTable()) == 0) continue;
    const IfRegFailText text = IF_IcRegFailText(traps);
    IfConsoleHooks& hooks = if_console_hooks;
    const bool chinese = hooks.get_lang_id(kConsoleLine) == 1;
    hooks.out_string(kConsoleLine, chinese ? to_gbk(text.chinese) : std::string(text.english));
    return 1;
  }
  return 0;
}

}  // namespace yrn
