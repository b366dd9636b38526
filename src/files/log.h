// The layer's lines of every level carry the id of an error, as DIAG_ERR's do.

#pragma once

#include "log/log.h"

#define FSM_LOG(level, ...)                                                          \
  LOG_WITH_ID(::yrn::sdk_log_id(::yrn::LogModule::kDiagnose, ::yrn::LogLevel::kErr), \
              ::yrn::LogLevel::level, __VA_ARGS__)

#define FSM_WARN(...) FSM_LOG(kWarn, __VA_ARGS__)
#define FSM_NOTICE(...) FSM_LOG(kNotice, __VA_ARGS__)
#define FSM_DEBUG(...) FSM_LOG(kDebug, __VA_ARGS__)
