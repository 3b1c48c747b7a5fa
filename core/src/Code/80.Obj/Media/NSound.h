// The sound-effect object, and the base of the voice objects: plays one file once or looping at the
// game's sound-effect volume, follows the play state its scripts record per line, and ends itself
// when it has played out, outside gameplay mode, or while skipped text reads on. Only looping
// sounds are saved.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

namespace zav {

class SoundPlayer;

class sSound : public NState_Abstract {
public:
    // Tweens, volume, play state and the player, in that order.
    sSound();
};

class NSound : public StateObj<sSound> {
public:
    explicit NSound(const std::wstring& name, NType type = NType::sound_effect);

    // A file under "SFX/" unless the script names another folder; empty when it cannot be played.
    // The first update runs at once and may end a sound that must not play. The caller adds it to
    // the scene.
    static std::shared_ptr<NSound> Create(const std::wstring& name, const std::wstring& file, bool repeat,
                                          float volume);
    // Only into a stopped object. The path "none" loads nothing and succeeds, leaving no player.
    bool loadSoundFromFile(const NFilepath& path, bool repeat, StreamLifetime lifetime);
    // Ties the current record's play state to the player.
    bool InitConnection();

    void Update(double ms) override;

    // The gain for this volume at the sound-effect or the voice settings.
    void SetSfxVolume(float volume);
    void SetVoiceVolume(float volume);
    // The player's amplitude at its play position plus the offset.
    int32_t GetCurAmplitude(int32_t offset_ms);

    // Whether the record's player loops, which is what decides that a sound is saved.
    static bool should_create_sound(sSound& record);
    // Only a looping sound is saved; a one-shot effect is left out of saves.
    bool HasSaveForm() override;
    // Nothing for a sound that does not loop; else the base element plus "properties".
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // Only looping sounds come back, playing from the start when they were playing.
    static std::shared_ptr<NSound> CreateFromData(const pugi::xml_node& obj_node);

protected:
    SoundPlayer* Player();
    void OnStateReverted() override;
    // Skipped text reads on: the topmost script neither waits nor is held.
    static bool IsSkippingOn();
    // The part of a load that every sound kind shares, into a new object of the saved name: the base
    // data, the file (loaded stopped, looping), the connection and the saved play state. False when
    // a part cannot be read (its reader or the sound loader has said why).
    static bool LoadFromData(NSound& sound, const pugi::xml_node& obj_node, StreamLifetime lifetime);
    // A saved sound of the kind T, loaded as above; null unless the save says it looped.
    template <typename T>
    static std::shared_ptr<T> CreateLoopingFromData(const pugi::xml_node& obj_node, StreamLifetime lifetime)
    {
        if (!SavedLooping(obj_node))
            return nullptr;
        auto sound = std::make_shared<T>(SavedName(obj_node));
        return LoadFromData(*sound, obj_node, lifetime) ? sound : nullptr;
    }
    static bool SavedLooping(const pugi::xml_node& obj_node);
    static std::wstring SavedName(const pugi::xml_node& obj_node);
    // A new sound of the kind T playing the script's file (quotes removed) under that folder, loaded
    // and started silent; null when it cannot be loaded.
    template <typename T>
    static std::shared_ptr<T> CreateLoaded(const std::wstring& name, std::wstring_view folder,
                                           const std::wstring& file, bool repeat, StreamLifetime lifetime)
    {
        auto sound = std::make_shared<T>(name);
        return sound->loadScriptFile(folder, file, repeat, lifetime) ? sound : nullptr;
    }
    bool loadScriptFile(std::wstring_view folder, const std::wstring& file, bool repeat, StreamLifetime lifetime);

private:
    void SetKindVolume(const wchar_t* kindName, float volume, const char* function);
};

}  // namespace zav
