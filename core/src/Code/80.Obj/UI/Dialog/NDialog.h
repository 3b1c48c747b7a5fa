// The message-box dialog: one at a time, run by a script of the game's own (the dialog script),
// which shows "vn_msg_str" and answers with dialogResult; "yes" runs the asking script's line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class NDialog : public CoreUtility::Singleton<NDialog> {
public:
    // The singleton's own creation stays reachable beside the dialog's.
    using CoreUtility::Singleton<NDialog>::Create;

    // Opens a dialog for the parser with unique id sourceParserId. True when the command may go on
    // (also when a dialog was open already and nothing happened); false when the dialog script did
    // not start. scriptExists: whether the game has a dialog script, as the caller found.
    bool Create(const std::wstring& message, const std::wstring& commandLine, int32_t sourceParserId,
                bool scriptExists);
    // Ends the dialog with an answer (1 yes): runs the yes line once and releases the dialog script.
    void FinishImmediate(uint8_t result);
    // Outside play mode no dialog stays open.
    void ClearIfTracking();

    // The parser running the dialog script; -1 while no dialog runs.
    int32_t _parser_unique_id = -1;
    // What "yes" runs; cleared once an answer came, so a later answer cannot run it again.
    std::function<void()> _on_yes;
    // The dialog script is running; a second dialog is ignored meanwhile. Cleared when the dialog
    // script's parser goes.
    bool _active = false;
};

}  // namespace zav
