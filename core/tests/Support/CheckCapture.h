// What a test's code reports: the log's output (see LogCapture) and the failed checks counted meanwhile.
#pragma once

#include "Code/90.Utility/Check.h"
#include "Support/LogCapture.h"

namespace zav::Testing {

class CheckCapture : public LogCapture {
public:
    // Failed checks since construction.
    long Checks() const { return FailedCheckCounts::Total() - _checksBefore; }

private:
    long _checksBefore = FailedCheckCounts::Total();
};

}  // namespace zav::Testing
