// Where the lower folders are given their calls into the higher ones.

#pragma once

namespace yrn {

// Runs once, before anything is started.
void fill_slots();

}  // namespace yrn
