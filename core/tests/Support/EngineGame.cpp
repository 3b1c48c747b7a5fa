#include "Support/EngineGame.h"

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/GlContext.h"
#include "Support/SampleGameFiles.h"

namespace zav::Testing {

namespace {

constexpr const char* kDevSettings =
    "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<EditorSettings />\n</BrindleNovel>\n";

// Those holding parsers and objects first: their destructors still look at the engine state.
void DestroyEngineSingletons()
{
    CVNLayerMgr::Destroy();
    CParserMgr::Destroy();
    CObjMgr::Destroy();
    CCameraMgr::Destroy();
    CCommandMgr::Destroy();
    CRenderMgr::Destroy();
    // As the engine closes: the loader's worker may still be filling the caches destroyed below.
    if (CStreamLoadMgr::Exists())
        CStreamLoadMgr::GetInstance().GetJobQueue().Finish_Immediate();
    CTextureMgr::Destroy();
    CTilemapBufferMgr::Destroy();
    CFontMgr::Destroy();
    CAudioMgr::Destroy();
    CShaderMgr::Destroy();
    CBufferMgr::Destroy();
    CColliderMgr::Destroy();
    CPathfinderMgr::Destroy();
    CCSVMgr::Destroy();
    CInputMgr::Destroy();
    CPickingMgr::Destroy();
    CGameStateMgr::Destroy();
    CVarParserMgr::Destroy();
    CTweenMgr::Destroy();
    CExternScriptMgr::Destroy();
    CTimeMgr::Destroy();
    CoreMgr::Destroy();
    CLogMgr::Destroy();
}

}  // namespace

EngineGame::EngineGame(const Options& options)
    : _gl(options.glContext && options.appType != 3 ? std::make_unique<Test::GlContext>() : nullptr),
      host(options.appType)
{
    if (_gl) {
        EXPECT_TRUE(_gl->valid()) << _gl->error();
    }
    CoreMgr::ResetProcessStateForTests();
    CoreHelper::CoreVars(true);
    // The shell records its type before the engine starts.
    CoreHelper::CoreVars().app_type = options.appType;
    NHelperXML::ResetFileCachesForTests();
    game.Write("Config/commands.xml", SampleCommandsXml());
    game.Write("Config/settings.xml",
               options.settingsXml.empty() ? MinimalSettingsXml(options.initialScript) : options.settingsXml);
    if (options.devSettings)
        game.Write("Config/settings_dev.xml", kDevSettings);
    game.MakeDir("Data/Scripts");
    _loader.emplace(game.WPath(), options.writeInGameFolder ? game.WPath() : user.WPath());
    EXPECT_TRUE(_loader->Initialised());
    if (options.logMgrFirst)
        CLogMgr::Create(_loader->Get());
    CoreMgr::Create(&host);
}

EngineGame::~EngineGame()
{
    DestroyEngineSingletons();
    _loader.reset();
    NHelperXML::ResetFileCachesForTests();
    CoreHelper::CoreVars(true);
    CoreMgr::ResetProcessStateForTests();
}

void EngineGame::WriteScript(std::string_view name, std::string_view text) const
{
    game.Write("Data/Scripts/" + std::string(name), text);
}

CoreMgr& EngineGame::Core() const { return CoreMgr::GetInstance(); }

Parser* EngineGame::Main() const
{
    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return nullptr;
    return CParserMgr::GetInstance().GetParsers().front().get();
}

}  // namespace zav::Testing
