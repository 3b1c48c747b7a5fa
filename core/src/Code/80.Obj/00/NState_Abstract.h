// The base of every object's state record: a component container that starts with the node and the
// location. Copying a record clones its components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Code/81.Components/ComponentContainer.h"

namespace zav {

class CTweenCtrl;

// How an object hands out its state record.
enum class NStateGetMethod : int32_t {
    GET = 0,    // the current record
    PUSH = 1,   // the current line's own record, copied from the latest when it has none
    CLEAR = 2,  // drop the history and answer the default record
};

class NState_Abstract : public CComponentContainer {
public:
    NState_Abstract();
    NState_Abstract(const NState_Abstract&) = default;
    NState_Abstract& operator=(const NState_Abstract&) = default;
    NState_Abstract(NState_Abstract&&) noexcept = default;
    NState_Abstract& operator=(NState_Abstract&&) noexcept = default;
    ~NState_Abstract() override = default;

    // The components of a record that shows a picture, in this order: renderable, sprite animation,
    // transform, colour, playback (playing) and tweens; the tweens, for a caller that limits them.
    // ownAfter: how many components the caller adds after these, to reserve room at once.
    CTweenCtrl& AddPictureComponents(std::size_t ownAfter = 0);
    // The components of a tile map or tile layer record, in this order: playback (playing), tweens,
    // renderable, colour, transform and effects.
    void AddTileMapComponents();
};

}  // namespace zav
