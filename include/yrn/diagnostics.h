/* Ping and traceroute through the tunnel, and the settings file.
 *
 * Both calls return at once. The probes run in a thread of the library, one request at a time in
 * the order of the calls; up to 128 can wait. YRN_API_CleanEnv ends them without a last report.
 *
 * The settings file lets an operator turn diagnostics on without the application's help.
 * YRN_API_InitEnv reads the first 1023 bytes of "YRN_Client_Cfg.ini" in the program's directory, if
 * there is one and the directory's path is under 128 characters:
 *
 *   LogLevel=4                      as YRN_API_SetLogParam; the path counts only with a good level
 *   LogPath="/var/log/app"
 *   StatisticSwitch=0               counting and the summary line, on (1) or off (0)
 *   CapSwitch=1                     as YRN_API_SetCapPktParam; each counts only with the other
 *   CapFilePath="/var/log/app/cap"
 *
 * A wrong value is ignored. There are no comments: a key counts wherever it first stands. */

#ifndef YRN_DIAGNOSTICS_H
#define YRN_DIAGNOSTICS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the report piece by piece, ready to print; a piece may be empty or part of a line. The
 * text is valid during the call, and the result is ignored. It runs in the library's diagnostics
 * thread, except that a refusal is reported inside the call that is refused. */
typedef uint32_t (*DiagnoseResultCallback)(const char* text);

enum { YRN_PING_MIN_SIZE = 20, YRN_PING_MAX_SIZE = 8100 };

/* Sends four echo requests of `size` data bytes to an address in NETWORK byte order. Each waits up
 * to 4 seconds for its reply and is followed by a pause of one second. The report has a line for
 * each, and ends with "Ping complete!\n" or "Ping failed!\n":
 *
 *   56 bytes from 10.77.0.1 icmp_seq = 0.time: 2 ms, the TTL is 64 .
 *   Request time out!
 *
 * Returns 0 when the request is queued. Returns 1 when the environment is not ready or the callback
 * is NULL; and 1 after reporting the failure when the size is out of range, the tunnel is not
 * online, the queue is full, or the address is 0.x.x.x, 127.x.x.x, x.x.x.0, or 223.255.255.255 and
 * above. */
uint32_t YRN_API_Ping(uint32_t address, uint32_t size, DiagnoseResultCallback callback);

/* Traces the way to an address in NETWORK byte order, over 20 hops at most. Each hop gets three UDP
 * probes to port 33434; each waits up to 2 seconds and is followed by a pause of one second. The
 * report has a line for each hop, with the address that answered the third probe, and ends with
 * "Tracert complete!\n", whether or not the target was reached, or "Tracert failed!\n":
 *
 *   1    2ms    *    1ms    10.77.0.1
 *
 * Returns as YRN_API_Ping does, except that a full queue is not reported to the callback. */
uint32_t YRN_API_Traceroute(uint32_t address, DiagnoseResultCallback callback);

#ifdef __cplusplus
}
#endif

#endif /* YRN_DIAGNOSTICS_H */
