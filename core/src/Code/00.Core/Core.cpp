#include "Code/00.Core/Core.h"

#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/80.Obj/Media/NBGVoice.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NSound.h"
#include "Code/80.Obj/Media/NSoundChecker.h"
#include "Code/80.Obj/Media/NSyncSound.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/80.Obj/Tilemap/NTilemap.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"
#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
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
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A start-up step that failed: the report names the call that answered false.
bool StartFailed(const char* expression, int line, const char* function)
{
    ReportFailedCheck(expression, __FILE__, line, function, {});
    return false;
}

}  // namespace

CoreMgr::CoreMgr(CoreApp::MyAppAbstract* app) : _app(app) {}

CoreMgr::~CoreMgr() { vnstates.clear(); }

bool CoreMgr::Init()
{
    const int appType = _app ? _app->GetAppType() : 0;
    if (appType != kHeadlessAppType && !InitManagers())
        return false;

    vnstates.push_back(std::make_shared<VNState>());

    CoreVariables& core = CoreHelper::CoreVars(true);
    core.app_type = appType;
    core.gameplaymode = appType == 1;
    core.gameover = false;
    core.gamemode_triggerline = 0;
    core.core_thread_id = std::this_thread::get_id();

    // The cursor the state made is replaced: it was made before the camera existed.
    Entities& entities = CoreHelper::Entities();
    entities.pCamera = NCamera::Create();
    entities.pMouseCursor = NCursor::CreateSpriteBuffer();

    if (appType != kHeadlessAppType && !CVNLayerMgr::GetInstance().Init())
        return StartFailed("zav::CVNLayerMgr::GetInstance().Init()", __LINE__, __func__);

    ZAV_LOG("CoreMgr::Init complete");
    _initialised = true;
    return true;
}

bool CoreMgr::InitManagers()
{
    if (!CStreamLoadMgr::Exists()) {
        CStreamLoadMgr& loader = CStreamLoadMgr::Create(static_cast<uint8_t>(1));
        if (!loader.Init(std::wstring(), std::wstring()))
            return StartFailed("CStreamLoadMgr::GetInstance().Init()", __LINE__, __func__);
    }
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    if (CLogMgr::Exists())
        ZAV_LOG_WARNING("CoreMgr::InitManagers: logmgr created before here!");
    else
        CLogMgr::Create(loader);
    ZAV_LOG(L"zav read directory: '{}'", loader.GetReadDirectory());
    ZAV_LOG(L"zav write directory: '{}'", loader.GetWriteDirectory());

    CTimeMgr::Create();
    CRenderMgr::Create();
    CBufferMgr::Create();
    CTextureMgr::Create();
    CFontMgr::Create();
    CTilemapBufferMgr::Create();
    CAudioMgr::Create();
    CShaderMgr::Create();
    if (!CShaderMgr::GetInstance().Init())
        return StartFailed("CShaderMgr::GetInstance().Init()", __LINE__, __func__);

    CCSVMgr::Create();
    // A host may have built the command table before the engine starts.
    if (!CCommandMgr::Exists() && !CCommandMgr::Create().Init())
        return StartFailed("CCommandMgr::GetInstance().Init()", __LINE__, __func__);

    CVNLayerMgr::Create();
    CObjMgr::Create();
    CObjTypeRegistry::Register(NType::sysBackgroundMusic,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NMusic::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::sound_effect,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NSound::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::sound_voice,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NVoice::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::sound_bgvoice, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NBGVoice::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::sound_sync, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NSyncSound::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::sound_checker, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NSoundChecker::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::timer,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NTimer::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::var_checker, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NVarChecker::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::state_loop, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NStateLoop::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::empty,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NEmpty::CreateFromData(node)); });
    for (const NType sprite : {NType::cg, NType::bg})
        CObjTypeRegistry::Register(sprite, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NSprite::CreateFromData(node));
        });
    CObjTypeRegistry::Register(NType::extern_spine_cg, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NSprite_Spine::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::button,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NButton::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::mask,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NMask::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::trackbar, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NTrackbar::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::layout_box, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NLayoutBox::CreateFromData(node));
    });
    for (const NType textbox : {NType::text, NType::textbox, NType::sysBacklogTextbox})
        CObjTypeRegistry::Register(textbox, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTextbox::CreateFromData(node));
        });
    CObjTypeRegistry::Register(NType::tilemap,
                               [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(NTilemap::CreateFromData(node)); });
    CObjTypeRegistry::Register(NType::tilemap_layer, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NTilelayer::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::tilemap_cg, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NTileSprite::CreateFromData(node));
    });
    CObjTypeRegistry::Register(NType::tilemap_char, [](const pugi::xml_node& node) {
        return std::shared_ptr<NObj>(NTileChar::CreateFromData(node));
    });
    CInputMgr::Create();
    CPickingMgr::Create();
    CGameStateMgr::Create();
    if (!CGameStateMgr::GetInstance().Init())
        return StartFailed("CGameStateMgr::GetInstance().Init()", __LINE__, __func__);

    CColliderMgr::Create();
    CPathfinderMgr::Create();
    CVarParserMgr::Create();
    CTweenMgr::Create();
    CExternScriptMgr::Create();
    return true;
}

void CoreMgr::CloseEngine()
{
    CoreVariables& core = CoreHelper::CoreVars();
    if (core.app_type == kHeadlessAppType || s_closeGuard.exchange(true))
        return;

    // The read lines go into the global data before it is written, or every exit forgets them.
    if (_initialised && CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().GetParsers().front()->SaveCurReadlineTracker();
    if (CGameStateMgr::Exists())
        CGameStateMgr::GetInstance().saveGlobalData(true);
    ZAV_LOG("\nCloseEngine \n");
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().Shutdown();
    {
        // The immediate and lazy queues are left as they are.
        std::lock_guard<std::mutex> lock(_eventFunctionMutex);
        _eventFunctionQueue.clear();
    }
    core.gameover = true;
    vnstates.clear();

    CObjMgr::Destroy();
    CCommandMgr::Destroy();
    CParserMgr::Destroy();
    CRenderMgr::Destroy();
    // The loader's worker may still be filling the caches destroyed below.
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
    CLogMgr::Destroy();

    if (_app)
        _app->Exit();
}

void CoreMgr::ResetProcessStateForTests()
{
    s_lastVSync = false;
    s_vsyncApplied = false;
    s_idleStamp.reset();
    s_idleSlept = false;
    s_vsyncStamp.reset();
    s_vsyncAccumulatorMs = 0.0;
    s_longFrameSkips = 0;
    s_closeGuard = false;
    CLogMgr::ResetProcessStateForTests();
}

void CoreMgr::RemoveEntitiesFromLine(int32_t line)
{
    if (CoreHelper::CoreVars().engineState != EngineState::normal) {
        CHECK(CoreHelper::CoreVars().engineState == EngineState::normal);
        return;
    }
    Parser* mainParser = CParserMgr::Exists() && !CParserMgr::GetInstance().GetParsers().empty()
                             ? CParserMgr::GetInstance().MainParser()
                             : nullptr;
    if (mainParser && CObjMgr::Exists()) {
        const int32_t savedLine = mainParser->readlineno;
        mainParser->readlineno = line - 1;
        CObjMgr::GetInstance().Update(0);
        mainParser->readlineno = savedLine;
    }
    ZAV_LOG(L"(Core::RemoveEntitiesFromLine) complete. line: {}", line);
}

}  // namespace zav
