// The port records of board 0, as its driver supplies them, for the proofs that need port
// interfaces: its driver accepts every interface. Set before the console's starter runs, the
// interface layer registers the ports at its start; `arrive` registers them in a running system.

#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string_view>

#include "net/iface/creators.h"

namespace yrn::test {

class BoardPorts {
 public:
  explicit BoardPorts(std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
      IF_PORT_S& port = ports_.emplace_back();
      name.copy(port.szName.data(), port.szName.size() - 1);
      port.usPort = static_cast<uint16_t>(ports_.size());
      port.pfRegister = [](IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0U; };
      if (ports_.size() > 1) ports_[ports_.size() - 2].pNext = &port;
    }
    IF_SetBoardPortList(0, &ports_.front());
  }
  BoardPorts(const BoardPorts&) = delete;
  BoardPorts& operator=(const BoardPorts&) = delete;
  ~BoardPorts() { IF_SetBoardPortList(0, nullptr); }

  // The board arrives in a running system: its driver registers each port.
  void arrive() {
    for (IF_PORT_S& port : ports_) EXPECT_NE(IF_RegByPort(port), nullptr) << port.szName.data();
  }
  // One port of the board arrives.
  IFNET_S* arrive(size_t index) { return IF_RegByPort(ports_.at(index)); }

 private:
  std::deque<IF_PORT_S> ports_;  // the records stay where they are as more are added
};

}  // namespace yrn::test
