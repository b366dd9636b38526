// The test that the executive asks before it runs a typed line: whether the configuration or the
// interface layer keeps commands waiting. Any task may ask.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kBusyNone = 0;
inline constexpr uint32_t kBusySlave = 1;
inline constexpr uint32_t kBusyWarmBackup = 2;
inline constexpr uint32_t kBusyRecovering = 3;  // a configuration run owns the system
inline constexpr uint32_t kBusyBuildingCfg = 6;

// kBusyRecovering, kBusyBuildingCfg or kBusyNone.
uint32_t IFC_GetBusyState();

// 1 when the interface layer's load word exceeds 100; nothing changes the word, so 0.
uint32_t IF_IsOverloaded();

}  // namespace yrn
