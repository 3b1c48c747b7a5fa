// A looping sound that follows another sound object, its target (music, sound effect, voice or
// background voice): it plays, pauses and stops with the target, takes over the target's position
// each time the target starts playing, plays at the target's gain scaled by its own volume, and ends
// itself when the target ends. Saved with its file and its target's name.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

class SoundPlayer;

class sSyncSound : public NState_Abstract {
public:
    // Tweens, volume, play state and the player, in that order.
    sSyncSound();
};

class NSyncSound : public StateObj<sSyncSound> {
public:
    explicit NSyncSound(const std::wstring& name);

    // The file is a path from the game's top folder. Empty, after an error entry, when no target of
    // that name exists or the file cannot be played. Follows the target at once; the caller adds it
    // to the scene.
    static std::shared_ptr<NSyncSound> Create(const std::wstring& name, const std::wstring& file,
                                              const std::wstring& target_name, float volume);
    // Only into a stopped object.
    bool loadSoundFromFile(const NFilepath& path, bool repeat);
    // Ties the current record's play state to the player.
    bool InitConnection();

    void Update(double ms) override;

    // The base element plus "properties" with the file, the loop flag and the target's name.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // Only looping ones come back; the target is found again by name on the first update.
    static std::shared_ptr<NSyncSound> CreateFromData(const pugi::xml_node& obj_node);

    const std::wstring& TargetName() const { return _target_name; }

protected:
    void OnStateReverted() override;

private:
    SoundPlayer* Player();

    std::wstring _target_name;
    std::shared_ptr<NObj> _target;
    // The target's position was taken over since the target last left playing.
    bool _synced = false;
};

}  // namespace zav
