// Records what chosen commands answer, in the order they ran, while it lives: each command's handler
// is wrapped, and put back when the recorder goes.
#pragma once

#include <memory>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"

namespace zav::Testing {

class CommandResultRecorder {
public:
    using Handler = CommandResult (*)(const ParseInfo&);

    CommandResultRecorder() = default;
    // The wrappers hold this recorder.
    CommandResultRecorder(const CommandResultRecorder&) = delete;
    CommandResultRecorder& operator=(const CommandResultRecorder&) = delete;

    void Record(const std::shared_ptr<NCommand>& command, Handler handler)
    {
        _swaps.push_back(CCommandMgr::SwapHandlerForTest(command, [this, handler](const ParseInfo& info) {
            const CommandResult result = handler(info);
            results.push_back(result);
            return result;
        }));
    }

    std::vector<CommandResult> results;

private:
    std::vector<CCommandMgr::HandlerSwap> _swaps;
};

}  // namespace zav::Testing
