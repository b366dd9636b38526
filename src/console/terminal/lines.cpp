#include "console/terminal/lines.h"

namespace yrn {

constinit std::array<Line*, kLineCount> g_apstLine{};

Line* LINE_GetLine(uint32_t index) { return index < kLineCount ? g_apstLine[index] : nullptr; }

}  // namespace yrn
