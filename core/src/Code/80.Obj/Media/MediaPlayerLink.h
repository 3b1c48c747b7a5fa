// How a sound effect or synced sound ties its record's play state to its sound player: the player
// starts silent, the record's play state follows what the source does, and a changed state drives it.
// Music and movies read and drive their own players by the same two rules. Also the target that a
// synced sound or sound checker follows, and the components of a sound's record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav {

class AudioData;
class CPlayable;
class NFilepath;
class CSoundPlayer;
class NObj;
class NState_Abstract;
class SoundPlayer;

class CMediaPlayerLink {
public:
    // Tweens, volume, play state (not started) and sound player, in that order: the record of every
    // object that plays a sound of its own.
    static void AddSoundComponents(NState_Abstract& record);
    // The audio of the file from the audio manager; null without one or when it cannot be loaded.
    static std::shared_ptr<AudioData> LoadAudio(const NFilepath& path, StreamLifetime lifetime);
    // A new player for the file's audio, silent, once or looping; the record's play state becomes
    // playing. False when the file cannot be loaded, or when no player can be made (the old one is
    // dropped all the same).
    static bool StartSilent(CSoundPlayer& component, CPlayable& playable, const NFilepath& path,
                            StreamLifetime lifetime, bool repeat);
    // `player` finds the player of the owner's current record. Without one the state reads stopped.
    static void Connect(const NObj& owner, CPlayable& playable, std::function<SoundPlayer*()> player);
    // What the record reads from its player's state: that state once the player has started, or while
    // the owner's run state never changed; otherwise stopped, after a failed check.
    static PlayState FollowedState(const NObj& owner, PlayState source_state);
    // Drives a player, a sound's or a movie's, to a changed play state; other states leave it alone.
    template <typename Player>
    static void DrivePlayer(Player& player, PlayState state)
    {
        if (state == PlayState::stopped)
            player.Stop();
        else if (state == PlayState::playing)
            player.Play();
        else if (state == PlayState::paused)
            player.Pause();
    }
    // The followed sound while it runs. One restored from a save is bound again by its name first;
    // false (the follower ends) when there is none or it stopped running.
    static bool KeepRunningTarget(std::shared_ptr<NObj>& target, const std::wstring& target_name);
};

}  // namespace zav
