// What TCP counts over all connections. Changed and read under the global section.

#pragma once

#include <cstdint>

namespace yrn {

struct TCPSTAT_S {
  uint32_t ulAccepts;
  uint32_t ulClosed;
  uint32_t ulConnAttempt;
  uint32_t ulConnDrops;  // during the handshake
  uint32_t ulConnects;
  uint32_t ulDelAck;
  uint32_t ulDrops;  // after the handshake
  uint32_t ulKeepDrops;
  uint32_t ulKeepProbe;
  uint32_t ulKeepTimeo;
  uint32_t ulPawsDrop;  // for an old timestamp
  uint32_t ulPcbCacheMiss;
  uint32_t ulPersistDrop;
  uint32_t ulPersistExpiry;
  uint32_t ulPredAck;  // this and the next took the short way through input
  uint32_t ulPredDat;
  uint32_t ulRcvAckByte;
  uint32_t ulRcvAckPack;
  uint32_t ulRcvAckTooMuch;
  uint32_t ulRcvDupAck;
  uint32_t ulRcvAfterClose;
  uint32_t ulRcvBadOff;
  uint32_t ulRcvBadSum;
  uint32_t ulRcvByte;  // in order
  uint32_t ulRcvDupByte;
  uint32_t ulRcvDupPack;
  uint32_t ulRcvPackAfterWin;
  uint32_t ulRcvByteAfterWin;
  uint32_t ulRcvPartDupByte;
  uint32_t ulRcvPartDupPack;
  uint32_t ulRcvOoPack;  // out of order
  uint32_t ulRcvOoByte;
  uint32_t ulRcvShort;
  uint32_t ulRcvTotal;
  uint32_t ulRcvPack;  // in order
  uint32_t ulRcvWinProbe;
  uint32_t ulRcvWinUpd;
  uint32_t ulRexmtTimeo;
  uint32_t ulRttUpdated;
  uint32_t ulSegsTimed;
  uint32_t ulSndByte;  // for the first time
  uint32_t ulSndCtrl;
  uint32_t ulSndPack;  // likewise
  uint32_t ulSndProbe;
  uint32_t ulSndRexmitByte;
  uint32_t ulSndAcks;
  uint32_t ulSndRexmitPack;
  uint32_t ulSndTotal;
  uint32_t ulSndRst;
  uint32_t ulSndUrg;
  uint32_t ulSndWinUp;
  uint32_t ulTimeoutDrop;
  uint32_t ulKeepAliveExpiry;  // this and the next count only sockets that asked for keep-alive
  uint32_t ulKeepAliveDrops;
  uint32_t ulMd5Permit;
  uint32_t ulMd5Drop;
  uint32_t ulMd5Output;
};

inline constinit TCPSTAT_S g_stTcpStat{};

}  // namespace yrn
