// The process's peak resident memory (VmHWM), for tests that show a large file was never held.
#pragma once

#include <cstdint>

namespace zav::Testing {

// Kilobytes; 0 when /proc cannot tell.
std::int64_t PeakResidentKb();

}  // namespace zav::Testing
