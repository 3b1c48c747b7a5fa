// Termination requests made in the test's own process, as the system's SIGTERM makes them, and
// forgotten when the test ends so that the tests after it run as before.
#pragma once

namespace zav::Testing {

// Watches for requests from its start; its end forgets every request made meanwhile.
class TerminationRequests {
public:
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Raises SIGTERM in the calling thread: the request is made when this returns.
    void Request();
};

}  // namespace zav::Testing
