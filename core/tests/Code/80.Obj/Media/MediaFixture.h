// A scene in gameplay mode with the audio and tween managers, the game's volume variables at their
// defaults, and frames stepped through the object manager.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <AL/al.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Support/AudioGame.h"
#include "Support/TweenScene.h"

namespace zav::Testing {

class MediaFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override
    {
        CoreHelper::CoreVars().system_volumes_outside_gameplay = false;
        CMediaVolumeHelper::ResetReportsForTests();
    }

    // Gameplay mode, every volume at 100 and every switch on, and no error reported yet. Each call
    // moves the trigger line on, so what this writes is newer than anything written before.
    void ResetSettings()
    {
        CMediaVolumeHelper::ResetReportsForTests();
        CoreHelper::CoreVars().system_volumes_outside_gameplay = false;
        _line += 10;
        scene.lines.SetGameplayMode(true, _line);
        for (const wchar_t* name : {L"vn_sysMasterVolume", L"vn_sysBgmVolume", L"vn_sysSfxVolume", L"vn_sysVoiceVolume"})
            SetVar(name, VNVar(100.0f, VNVarRange::SYSTEM));
        for (const wchar_t* name :
             {L"vn_sysMasterVolumeOn", L"vn_sysBgmVolumeOn", L"vn_sysSfxVolumeOn", L"vn_sysVoiceVolumeOn"})
            SetVar(name, VNVar(true, VNVarRange::SYSTEM));
    }

    // Editing mode at a line after the gameplay records (keyed at the trigger line plus one).
    void LeaveGameplayMode()
    {
        scene.lines.SetLine(_line + 5);
        scene.lines.SetGameplayMode(false, _line);
    }

    static void SetVar(const std::wstring& name, VNVar var)
    {
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(name, std::move(var));
    }

    // One update frame of the scene, then the removal of ended objects.
    void Step(double ms = 16.0)
    {
        ++CoreHelper::CoreVars().core_update_frame_id;
        scene.mgr().Update(ms);
        scene.mgr().RemoveDead();
    }

    static float Gain(const SoundPlayer* player)
    {
        ALfloat gain = -1.0f;
        if (player)
            alGetSourcef(player->GetSource().id(), AL_GAIN, &gain);
        return gain;
    }

    AudioGame audio;
    TweenScene scene;

private:
    int32_t _line = 0;
};

}  // namespace zav::Testing
