// The background-music object: plays one file through its sound player at the game's music volume,
// follows the play state its scripts record per line, ends itself once the music has played out,
// and comes back from a save with its file, loop flag and loop region.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class AudioData;
class SoundPlayer;

class sMusic : public NState_Abstract {
public:
    // Tweens, volume, play state and the player, in that order.
    sMusic();

    std::shared_ptr<AudioData> _audio;
    // Milliseconds; (-1, -1) while no region is set.
    CoreMath::Vector2i _loop_region{-1, -1};
};

class NMusic : public StateObj<sMusic> {
public:
    explicit NMusic(const std::wstring& name);

    // Loads the file and runs one update; empty when it cannot be played. The caller adds it to
    // the scene.
    static std::shared_ptr<NMusic> Create(const std::wstring& name, const NFilepath& path, bool loop, float volume);
    // Once in the object's life: false when a player exists or the file cannot be played.
    bool loadBgmStreamFromFile(const NFilepath& path, bool loop);
    // Null after a failed check while nothing is loaded.
    SoundPlayer* GetMusic();
    // Recorded on the current line; (-1, -1) records no region and gives the buffer back whole.
    void SetLoopRegion(int32_t start_ms, int32_t end_ms);
    // The undefined path while nothing is loaded.
    NFilepath GetPlayFilename();
    // Ties the current record's play state to the player.
    bool InitConnection();

    void Update(double ms) override;

    // The base element plus "properties" with the file, the loop flag and "_loop_region".
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // Plays from the start when it was playing; empty after a failed check.
    static std::shared_ptr<NMusic> CreateFromData(const pugi::xml_node& obj_node);

protected:
    void OnStateReverted() override;

private:
    // After an editor revert: the buffer gets the restored record's region, the whole buffer for
    // (-1, -1), and is only touched when it holds another one.
    void ApplyRevertedLoopRegion();
    void UpdateVolume(SoundPlayer& player);
};

}  // namespace zav
