// The interface message table's rows. Rows that no code of this system shows stay empty and keep
// their places.

#include "net/iface/messages.h"

#include <array>

namespace yrn {
namespace {

// A sparse list of rows is spread into a table with one place for each message number, and
// look-ups read that table. The spreading is done at compile time, so there is no start-up step
// and nothing changes afterwards. IF_Message is the one way in from outside, and it checks the
// number before it reads.
struct Row {
  uint32_t id;
  IfMessage text;
};

// The numbers may have gaps, as between 51 and 71, because a row is placed by its id and not by
// its position here. Where a text has a conversion such as %s or %d, its twin has the same one, so
// one set of arguments fits both languages; a changed text must keep to this. Spaces and line
// breaks at the ends belong to the texts.
constexpr Row kRows[] = {
    {0, {"Async interface", "异步接口"}},
    {1, {"Atm interface", "ATM接口"}},
    {2, {"Aux interface", "辅助接口"}},
    {3, {"ISDN Basic Rate Interface", "ISDN基本速率接口"}},
    {4, {"Console Interface", "控制台接口"}},
    {5, {"Dialer interface", "拨号接口"}},
    {6, {"E1 controller", "E1控制器"}},
    {7, {"IEEE802.3", "IEEE802.3"}},
    {8, {"GigabitEthernet", "千兆以太网"}},
    {9, {"Fast Ethernet IEEE802.3", "快速以太网IEEE802.3"}},
    {10, {"InLoopBack interface", "内部环回接口"}},
    {11, {"E1Group  interface", "E1组接口"}},
    {12, {"Serial interface", "串口"}},
    {13, {"Pos interface", "POS接口"}},
    {14, {"Tunnel interface", "隧道接口"}},
    {15, {"VPN Tunnel interface", "VPN隧道接口"}},
    {16, {"Virtual template interface", "虚拟模板接口"}},
    {17, {"Virtual ethernet interface", "虚拟以太网接口"}},
    {18, {"NULL interface", "NULL接口"}},
    {19, {"LoopBack interface", "环回接口"}},
    {20, {"Async interface number", "异步接口编号"}},
    {21, {"Atm interface number", "ATM接口编号"}},
    {22, {"Aux interface number", "辅助接口编号"}},
    {23, {"BRI interface number", "BRI接口编号"}},
    {24, {"Dialer interface number", "拨号接口编号"}},
    {25, {"Controller E1 port number", "E1控制器端口编号"}},
    {26, {"Ethernet interface number", "以太网接口编号"}},
    {27, {"GigabitEthernet interface number", "千兆以太网接口编号"}},
    {28, {"FastEthernet interface number", "快速以太网接口编号"}},
    {29, {"InLoopBack interface number  ", "内部环回接口编号  "}},
    {30, {"E1Group interface number  ", "E1组接口编号  "}},
    {31, {"Serial interface number", "串口编号"}},
    {32, {"Pos interface number", "POS接口编号"}},
    {33, {"Tunnel interface number", "隧道接口编号"}},
    {34, {"VPN Tunnel interface number", "VPN隧道接口编号"}},
    {35, {"Virtual template interface number", "虚拟模板接口编号"}},
    {36, {"Virtual ethernet interface number", "虚拟以太网接口编号"}},
    {37, {"NULL interface number  ", "NULL接口编号  "}},
    {38, {"LoopBack interface number", "环回接口编号"}},
    {39, {"<0-1023>  Subinterface number", "<0-1023>  子接口编号"}},
    {40, {"Slot number", "槽位号"}},
    {41, {"Adaptor number", "适配器号"}},
    {42, {"\r\n ifindex constant : %s ", "\r\n 固定接口索引 : %s "}},
    {43, {"\r\n current ifindex subinterface mode : %s ", "\r\n 当前子接口索引分配方式 : %s "}},
    {44, {"\r\n next ifindex subinterface mode : %s ", "\r\n 下次启动的子接口索引分配方式 : %s "}},
    {45, {"\r\n ifindex max-number : %u ", "\r\n 接口索引最大数目 : %u "}},
    {46,
     {"\r\n Set the mode successfully, the setting will take effect after restart.",
      "\r\n 设置方式成功，该设置在重启后生效。"}},
    {47,
     {"\r\n This command can be executed only when ifindex constant is enabled.",
      "\r\n 只有使能固定接口索引后才能执行该命令。"}},
    {48, {"<cr>", "<cr>"}},
    {49, {":", ":"}},
    {50, {".", "."}},
    {51, {"/", "/"}},
    {71, {"baudrate is %d bps", "波特率为 %d bps"}},
    {127, {"Timeslot(s) Used: ", "使用的时隙："}},
    {129, {"Wrong parameters\r\n", "参数错误\r\n"}},
    {131, {" Such interface does not exist ", " 该接口不存在 "}},
    {146,
     {"Can not create subinterface under the current link-protocol\r\n",
      "当前链路层协议下不能创建子接口\r\n"}},
    {159, {"Timeslots in range, seperated by ',' or '-'", "时隙范围，用','或'-'分隔"}},
    {164, {"%s current state : UP ", "%s 当前状态：UP "}},
    {165, {"%s current state : DOWN ", "%s 当前状态：DOWN "}},
    {166, {"\r\nLine protocol current state :UP (spoofing)", "\r\n线路协议当前状态：UP（欺骗）"}},
    {169, {"%s current state : Administratively DOWN", "%s 当前状态：管理性DOWN"}},
    {170, {"\r\nLine protocol current state : UP", "\r\n线路协议当前状态：UP"}},
    {171, {"\r\nLine protocol current state : DOWN", "\r\n线路协议当前状态：DOWN"}},
    {186, {"The Maximum Transmit Unit is %d bytes", "最大传输单元为 %d 字节"}},
    {187, {"TALVOR, Brennix Series, %s Interface", "TALVOR, Brennix系列, %s 接口"}},
};

// The table starts out with empty pairs, so a number without a row, such as 60, gives two empty
// texts.
constexpr std::array<IfMessage, kIfMsgRows> kTable = [] {
  std::array<IfMessage, kIfMsgRows> table{};
  // An id of kIfMsgRows or above would index outside the array during constant evaluation and stop
  // the build. A repeated id is not noticed: the later row replaces the earlier one.
  for (const Row& row : kRows) table[row.id] = row.text;
  return table;
}();

}  // namespace

// The last valid number is 206. An empty pair can mean a number out of range or a row without
// text, and the caller cannot tell which. The pair is a copy, but its views point at string
// literals, so they stay valid for the whole run.
IfMessage IF_Message(uint32_t row) { return row < kTable.size() ? kTable[row] : IfMessage{}; }

}  // namespace yrn
