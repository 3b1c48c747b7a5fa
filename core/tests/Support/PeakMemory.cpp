/*
 * Scans the kernel's status text for one line prefix; stoll skips the padding and stops before the
 * unit.
 */
#include "Support/PeakMemory.h"

#include <fstream>
#include <string>

namespace zav::Testing {

std::int64_t PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

}  // namespace zav::Testing
