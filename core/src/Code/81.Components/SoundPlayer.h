// A media object's sound player in its state record. Clones share the player, so every history
// record of one object plays through the same source.
#pragma once

#include <memory>

#include "Code/81.Components/Component.h"

namespace zav {

class SoundPlayer;

class CSoundPlayer : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CSoundPlayer>(*this); }

    // Null until the object has loaded its file.
    SoundPlayer* GetPlayer() const { return _player.get(); }
    void SetPlayer(std::shared_ptr<SoundPlayer> player) { _player = std::move(player); }

private:
    std::shared_ptr<SoundPlayer> _player;
};

}  // namespace zav
