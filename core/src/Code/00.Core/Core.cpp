/*
 * Brings the engine up and takes it down again, and lets the editor drop objects from a script
 * line. Init creates the managers, pushes the first engine state, resets the core variables and
 * only then makes the entities, which are reached through that state. CloseEngine saves first,
 * then releases the states, then destroys managers, and tells the shell to exit last. A failed
 * start-up step returns through StartFailed, which reports it unless StopStart has already stored
 * a full reason.
 */
#include "Code/00.Core/Core.h"

#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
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
#include "Platform/FFmpeg/Library.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

// A start-up step that failed: the report names the call that answered false.
bool StartFailed(const char* expression, int line, const char* function)
{
    // A step that gave its reason in full needs no report naming the step.
    if (CoreMgr::Exists() && !CoreMgr::GetInstance().StartStopReason().empty())
        return false;
    // The line and function come from the caller, so the report points at the failed step and not
    // at this helper.
    ReportFailedCheck(expression, __FILE__, line, function, {});
    return false;
}

}  // namespace

CoreMgr::CoreMgr(CoreApp::MyAppAbstract* app) : _app(app) {}

// Cleared in the body so that the states are destroyed while the event queues and their mutex
// still exist; as a member declared before them, the stack would otherwise go after them.
CoreMgr::~CoreMgr() { vnstates.clear(); }

bool CoreMgr::Init()
{
    // Without a shell the type is 0.
    const int appType = _app ? _app->GetAppType() : 0;
    if (appType != kHeadlessAppType && !InitManagers())
        return false;

    // Must come before the entities are set below: CoreHelper::Entities() reads the back of this
    // stack and would hand out the process-wide fallback if it were empty.
    vnstates.push_back(std::make_shared<VNState>());

    // The reset wipes the core variables, including anything stored in them while the managers
    // started, so values that must last are written after this line.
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

    // The layer manager is created in InitManagers, which a headless host skips, so the same test
    // guards its use here.
    if (appType != kHeadlessAppType && !CVNLayerMgr::GetInstance().Init())
        return StartFailed("zav::CVNLayerMgr::GetInstance().Init()", __LINE__, __func__);

    // A game that ships movies loads FFmpeg with the engine, as part of starting, and makes what a
    // movie draws with, so that no frame waits for either: a software driver's first build of those
    // draws takes hundreds of milliseconds without its disk cache. A game without does neither.
    if (core.gameplaymode && CStreamLoadMgr::Exists()) {
        const std::string game = NHelper::ws2s(CStreamLoadMgr::GetInstance().GetReadDirectory());
        if (Fs::IsFolder(game, "Data/Movies")) {
            if (!FFmpeg::Library::Load())
                ZAV_LOG_ERROR(L"movies cannot play without FFmpeg: {}", NHelper::s2ws(FFmpeg::Library::Error()));
            // Runs even when FFmpeg did not load: that failure is logged and does not stop the
            // start.
            NMovie::PrepareDrawing();
        }
    }

    ZAV_LOG("CoreMgr::Init complete");
    // Set only once every step has succeeded; CloseEngine reads it and skips saving the read lines
    // after a failed start.
    _initialised = true;
    return true;
}

bool CoreMgr::InitManagers()
{
    // The loader comes first because the log manager is created with it. One that already exists
    // is used as it is, without a second Init.
    if (!CStreamLoadMgr::Exists()) {
        CStreamLoadMgr& loader = CStreamLoadMgr::Create(static_cast<uint8_t>(1));
        if (!loader.Init(std::wstring(), std::wstring())) {
            // Storing the reason before StartFailed is called keeps StartFailed from adding a
            // failed-check report of its own.
            if (!loader.InitProblem().empty())
                StopStart(loader.InitProblem());
            return StartFailed("CStreamLoadMgr::GetInstance().Init()", __LINE__, __func__);
        }
    }
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    if (CLogMgr::Exists())
        ZAV_LOG_WARNING("CoreMgr::InitManagers: logmgr created before here!");
    else
        CLogMgr::Create(loader);
    ZAV_LOG(L"zav read directory: '{}'", loader.GetReadDirectory());
    ZAV_LOG(L"zav write directory: '{}'", loader.GetWriteDirectory());

    // Only the loader, the log manager and the command manager are tested for an earlier instance;
    // the others are created unconditionally.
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
    CObjTypeRegistry::RegisterEngineReaders();
    CInputMgr::Create();
    CPickingMgr::Create();
    CGameStateMgr::Create();
    // A false return here, as at the earlier steps, undoes nothing: the managers created so far
    // stay.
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
    // The headless test comes first, so such a host never sets the guard. exchange returns the old
    // value: the first caller gets false and goes on, a second gets true and leaves, even if both
    // arrive at once.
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
        // Other threads may push at this moment, hence the lock. The main queue's waiting entries
        // are dropped without being run.
        _eventFunctionQueue.clear();
    }
    core.gameover = true;
    // Released before the managers below are destroyed, so the states' destructors still find
    // those managers in place.
    vnstates.clear();

    // Objects go before the texture, font, audio, shader and buffer managers, which InitManagers
    // also created ahead of the object manager.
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

    // The shell is told last, when the teardown is complete; a core built without a shell has
    // nobody to tell.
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
    // Without this the next engine in the same process could not be closed: CloseEngine would
    // return at its guard.
    s_closeGuard = false;
    CLogMgr::ResetProcessStateForTests();
}

void CoreMgr::RemoveEntitiesFromLine(int32_t line)
{
    // The condition is repeated in the CHECK so that the report names it; the return is still
    // needed because execution goes on after a failed check.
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
