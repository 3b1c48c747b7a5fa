/*
 * Starts the termination watch before a test can raise SIGTERM, whose default action would end the
 * process.
 */
#include "Support/TerminationRequests.h"

#include <csignal>

#include "Platform/Os.h"

namespace zav::Testing {

TerminationRequests::TerminationRequests() { Os::WatchTerminationRequests(); }

TerminationRequests::~TerminationRequests() { Os::ForgetTerminationRequestsForTests(); }

void TerminationRequests::Request() { std::raise(SIGTERM); }

}  // namespace zav::Testing
