// The ioctl commands of a socket and of the stack's modules. Both calls expect the global section.

#pragma once

#include <cstdint>

#include "net/socket/descriptors.h"

namespace yrn {

// `entry` is null for a command that was given without a descriptor.
int32_t SOO_Ioctl(DescriptorEntry* entry, uint32_t command, void* argument);

// A command of group 'm', whose length field names the module: its result, or kENoMg.
int32_t MG_IoCtl(uint32_t command, void* argument);

}  // namespace yrn
