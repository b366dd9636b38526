/* Watching the tunnel's traffic: packet capture and statistics. None of these calls blocks. */

#ifndef YRN_STATISTICS_H
#define YRN_STATISTICS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Switches packet capture on (1) or off (0); it is off by default. The first 2048 IP packets
 * through the tunnel are kept in memory, unless that runs low, and written when the tunnel ends to
 * a new libpcap file such as "yrn_2014-6-13__9_5_7.cap". It holds the traffic in the clear, so only
 * its owner may read it. Switching off keeps what has been captured.
 *
 * The directory, which is created with its parents, counts only when switching on.
 *
 * Returns 0, or 1 with nothing changed when the environment is not ready, the switch is neither 0
 * nor 1, or the directory is NULL, longer than 127 characters or cannot be created. */
uint32_t YRN_API_SetCapPktParam(uint32_t on, const char* directory);

/* Every counter wraps round. */
typedef struct StatisticInfo {
  uint32_t bytes_received;       /* by yrn_recv */
  uint32_t bytes_sent;           /* by yrn_send */
  uint32_t datagrams_received;   /* by yrn_recvfrom */
  uint32_t datagrams_sent;       /* by yrn_sendto */
  uint32_t udp_packets_received; /* on the tunnel's UDP channel */
  uint32_t udp_packets_sent;
  uint32_t udp_send_rate; /* packets in the last second; see YRN_API_SetStatisticSwitch */
  uint32_t udp_receive_rate;
  uint32_t logins;
  uint32_t failed_logins;
  uint32_t reconnects;
  uint32_t resumes;              /* reconnects after which the gateway took the tunnel back */
  uint32_t rtp_receive_delay_ms; /* of the last RTP packet timed on its way through the library */
  uint32_t rtp_send_delay_ms;
  uint32_t free_memory_kb; /* of the library's pool */
  uint32_t used_memory_kb;
} StatisticInfo;

/* Switches counting on (1) or off (0), and with it a summary line in the log every 20 seconds.
 * Counting is on by default, but the two rates are measured only once it has been switched on by
 * this call, which also zeroes the counters. Switching off keeps their values.
 *
 * Returns 0, or 1 with nothing changed when the environment is not ready, the switch is neither 0
 * nor 1, or no timer is left for the rates. */
uint32_t YRN_API_SetStatisticSwitch(uint32_t on);

/* Copies the counters, whatever the switch. Does nothing unless the environment is ready. */
void YRN_API_GetStatisticResult(StatisticInfo* out);

#ifdef __cplusplus
}
#endif

#endif /* YRN_STATISTICS_H */
