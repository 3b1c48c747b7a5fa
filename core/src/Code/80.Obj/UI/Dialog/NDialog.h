// The message-box dialog: one at a time, run by a script of its own.
#pragma once

#include <cstdint>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class NDialog : public CoreUtility::Singleton<NDialog> {
public:
    // The parser running the dialog script; -1 while no dialog runs.
    int32_t _parser_unique_id = -1;
    // The dialog script is running; a second dialog is ignored meanwhile. Cleared when the dialog
    // script's parser goes.
    bool _active = false;

    // The layer's step for a dialog whose parser an editor may have dropped; nothing to track yet.
    void ClearIfTracking() {}
};

}  // namespace zav
