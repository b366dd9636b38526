/* The library's log: how much is logged, and where the lines go.
 *
 * A line reads "UE-SeC 2014-6-13 9:5:7 Level[NOTICE] magic[71]:" followed by the message and a
 * newline, 895 characters at most. Nothing is logged until the application either registers a log
 * callback (with the tunnel's register information) or names a log directory.
 *
 * With a callback, errors, warnings and notices go to the callback alone; without one they go to
 * "a_quor_ic_log.txt", which becomes "b_quor_ic_log.txt" at 1 MB. Debug lines go to
 * "debug_quor_ic_log.txt", which starts afresh at 2 MB. Lines are collected in memory and reach the
 * files when a tunnel ends or cannot be created, at YRN_API_CleanEnv, and (debug lines aside)
 * whenever 32 KB have gathered. Debug lines beyond 1 MB since the last writing are lost, and so is
 * whatever is still in memory when the process ends without YRN_API_CleanEnv. */

#ifndef YRN_LOG_H
#define YRN_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Each level includes those before it. The default is YRN_LOG_NOTICE. */
enum { YRN_LOG_ERR = 1, YRN_LOG_WARN = 2, YRN_LOG_NOTICE = 3, YRN_LOG_DEBUG = 4 };

/* Receives one terminated line with its newline, its length and its level (1 to 3). It runs in the
 * thread that logs, which may be any thread of the library or of the application, and in several at
 * once. It should return soon and must not call the library. The text is valid during the call. */
typedef void (*SdkLogCallback)(const char* text, uint32_t length, uint32_t level);

/* Sets the directory of the log files, creating it with its parents, and the level. Does not block.
 *
 * Returns 0, or 1 with nothing changed when the environment is not ready, the level is outside 1 to
 * 4, or the path is NULL, longer than 127 characters or cannot be created. */
uint32_t YRN_API_SetLogParam(const char* path, uint32_t level);

#ifdef __cplusplus
}
#endif

#endif /* YRN_LOG_H */
