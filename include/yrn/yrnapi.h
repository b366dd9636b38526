/* yrnapi: reach a private network behind an SSL VPN gateway, with no driver and no privileges.
 *
 * This header includes all the others. Each of them is the manual for its calls.
 */

#ifndef YRN_YRNAPI_H
#define YRN_YRNAPI_H

#include <yrn/certificate.h>
#include <yrn/crypto.h>
#include <yrn/diagnostics.h>
#include <yrn/environment.h>
#include <yrn/http.h>
#include <yrn/http_engine.h>
#include <yrn/log.h>
#include <yrn/socket.h>
#include <yrn/statistics.h>
#include <yrn/tunnel.h>

#endif
