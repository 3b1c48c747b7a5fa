// A close request (the last window's close button; SIGINT and SIGTERM too, unless the program
// catches them itself: Os::WatchTerminationRequests). The loop ends only when the handler accepts it.
#pragma once

namespace zav::App {

class ExitEvent {
public:
    bool isAccepted() const { return _accepted; }
    void setAccepted(bool accepted = true) { _accepted = accepted; }

private:
    bool _accepted = false;
};

}  // namespace zav::App
