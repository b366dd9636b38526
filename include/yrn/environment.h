/* The environment: the threads and the memory on which every other call stands.
 *
 * Loading the library starts nothing. Call YRN_API_InitEnv first; until it has succeeded, and after
 * YRN_API_CleanEnv, most other calls fail. The environment starts once in a process: one that has
 * failed or was cleaned cannot be started again.
 *
 * The library's threads, in which most callbacks run, block every signal but those of a fault. They
 * do not survive fork: the child of a process that has started them must not call the library.
 *
 * Unless said otherwise a call gives 0 for success and 1 for failure, may be made from any thread
 * and does not block.
 */

#ifndef YRN_ENVIRONMENT_H
#define YRN_ENVIRONMENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the environment and loads the CA certificates that the library was built with. Blocks for
 * about a second. Gives 0 when the environment is ready, also if it was already; 1 when the start
 * fails, has failed, is under way in another thread, or the environment was cleaned.
 *
 * Some shortages at the start, such as of the library's memory, its first threads or a descriptor,
 * end the process with status 238 instead. */
uint32_t YRN_API_InitEnv(void);

/* The flags of YRN_API_InitEnvEx, and the option that each makes it read. */
enum {
  YRN_ENV_MEMORY_SIZE = 1,      /* options[0]: megabytes for packets and tables, 3 to 40 (12) */
  YRN_ENV_HANDSHAKE_TIMEOUT = 2 /* options[1]: seconds for a TLS handshake; only ever raised (20) */
};

/* YRN_API_InitEnv with options. `options` may be NULL when `flags` is 0. Gives 1, and changes and
 * starts nothing, when it is missing or the memory size is out of range. The memory size counts
 * only in the call that starts the environment. */
uint32_t YRN_API_InitEnvEx(uint32_t flags, const int32_t* options);

/* Ends the library's threads, writes pending log lines and frees its memory. It does not tell the
 * gateway: destroy the tunnel first. Do not call it from one of the library's callbacks.
 * Blocks until the threads have ended. Gives 0, also when the environment is not ready and there is
 * nothing to do; 1 when a thread is still busy after 10 seconds, in which case nothing is freed.
 * Other threads may be inside the library meanwhile; the memory goes when the last has left.
 *
 * A process may also end without this call. To that end, loading the library initialises OpenSSL
 * with OPENSSL_INIT_NO_ATEXIT. A program that has used OpenSSL before it loads the library with
 * dlopen must either have given that flag itself or make this call. */
uint32_t YRN_API_CleanEnv(void);

/* The library's version, as a constant text. Works at any time. */
const char* YRN_API_GetVersion(void);

/* Keeps the first 511 characters of a directory's name. No file of the library goes there, and the
 * process's own directory stays as it is. NULL does nothing. Works at any time. */
void YRN_API_SetWorkingDir(const char* directory);

/* Writes the application's view of the network to the log. Works at any time. */
void YRN_API_SetNetState(uint32_t state);

/* Sends a keep-alive to the gateway at once if the tunnel is online, for example when the host has
 * woken from sleep. Gives 0 whether online or not, and 1 when the environment is not ready. */
uint32_t YRN_API_KeepAliveTimeout(void);

/* Stops verifying the gateway's certificate, for the rest of the process. Anyone on the path can
 * then pose as the gateway and read the password. Gives 1 when the environment is not ready, or
 * when checking is still on and the tunnel is not offline. */
uint32_t YRN_API_UndoCAChecking(void);

#ifdef __cplusplus
}
#endif

#endif
