// The state record of a text box.
#pragma once

#include "Code/80.Obj/00/NState_Abstract.h"

namespace zav {

class sTextbox : public NState_Abstract {
public:
    // The text now shown has been waited on by the reader: the script stopped or paused after it.
    bool wait_called_for_text = true;
};

}  // namespace zav
