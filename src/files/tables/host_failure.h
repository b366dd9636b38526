// How the tables report a host call that failed.

#pragma once

#include <cerrno>

#include "files/log.h"
#include "files/results.h"

// Logs an error whose first conversion is errno, and gives kFsmHostFailed.
#define HOST_FAILURE(format, ...) \
  (DIAG_ERR(format, errno __VA_OPT__(, ) __VA_ARGS__), ::yrn::kFsmHostFailed)
