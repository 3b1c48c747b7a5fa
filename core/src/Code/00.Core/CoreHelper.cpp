#include "Code/00.Core/CoreHelper.h"

#include <deque>
#include <memory>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CoreVariables::Reset() { *this = CoreVariables{}; }

// Only the lowest bit counts, and only outside play mode: a flag of 3 requests the halt, a flag of
// 2 does not, and in play mode the answer is false for both.
bool CoreVariables::IsParseHaltRequested() const { return !gameplaymode.load() && (parse_halt_flag.load() & 1u) != 0; }

namespace {

// Stands in for the shell while no core exists: every request is a no-op answering false or empty.
class NullApp final : public CoreApp::MyAppAbstract {
public:
    NullApp() : MyAppAbstract(0) {}
    void Exit() override {}
    bool setAppIcon() override { return false; }
    void setWindowTitle(const std::string&) override {}
    void setWindowSize(CoreMath::Vector2i) override {}
    bool setAppResolution(CoreMath::Vector2i) override { return false; }
    CoreMath::Vector2i getWindowSize() override { return {}; }
    CoreMath::Vector2i getWindowSizeScaled() override { return {}; }
    void swapBuffers() override {}
    void setScreenMode(int, CoreMath::Vector2i) override {}
    void setCursorVisible(bool) override {}
    void setClipboardText(const std::string&) override {}
    bool setSwapInterval(bool) override { return false; }
    bool isWindowNotMinimized() override { return false; }
    bool hasInputFocus() override { return false; }
    void ShowNativeMessageBox(const std::string&, const std::string&) override {}
    bool ShowNativeMessageBoxError(const std::string&) override { return false; }
    void ShowNativeMessageBoxFatal(const std::string&) override {}
    void warpMouseInWindow(CoreMath::Vector2i) override {}
};

// The fallbacks live as long as the process, so a reference handed out after a failed check stays valid.
VNState& FallbackVNState()
{
    // Built on first use and shared by later callers, so whatever one of them writes here is still
    // there for the next.
    static VNState* state = new VNState();
    return *state;
}

SysVars& FallbackSysVars()
{
    static SysVars* vars = new SysVars();
    return *vars;
}

Entities& FallbackEntities()
{
    static Entities* entities = new Entities();
    return *entities;
}

CoreApp::MyAppAbstract& NullShell()
{
    static NullApp* app = new NullApp();
    return *app;
}

}  // namespace

namespace CoreHelper {

CoreVariables& CoreVars(bool reset)
{
    // Never destroyed: singletons deleted at process exit still read it.
    static CoreVariables* vars = new CoreVariables();
    // Resets the object in place, so references handed out earlier stay valid and see the new
    // values.
    if (reset)
        vars->Reset();
    return *vars;
}

bool SysVars_Exists()
{
    if (!CoreMgr::Exists())
        return false;
    const auto& vnstates = CoreMgr::GetInstance().vnstates;
    // Three things must hold: the stack has an entry, the entry is not null, and it owns system
    // variables. The order matters, as each test makes the next one legal.
    return !vnstates.empty() && vnstates.back() && vnstates.back()->pSysVars;
}

::zav::SysVars& SysVars()
{
    if (SysVars_Exists())
        return *CoreMgr::GetInstance().vnstates.back()->pSysVars;
    // Known to be false at this point; evaluated again so that the report names the condition.
    CHECK(SysVars_Exists());
    return FallbackSysVars();
}

VNState& CurVNState()
{
    if (!CoreMgr::Exists()) {
        CHECK(CoreMgr::Exists());
        return FallbackVNState();
    }
    auto& vnstates = CoreMgr::GetInstance().vnstates;
    CHECK(vnstates.empty() == false);
    // An empty stack and a null top entry both lead to the fallback.
    if (vnstates.empty() || !vnstates.back())
        return FallbackVNState();
    return *vnstates.back();
}

::zav::Entities& Entities()
{
    VNState& state = CurVNState();
    CHECK(state.pEntities);
    return state.pEntities ? *state.pEntities : FallbackEntities();
}

CoreApp::MyAppAbstract& App()
{
    if (!CoreMgr::Exists()) {
        CHECK(CoreMgr::Exists());
        return NullShell();
    }
    CoreApp::MyAppAbstract* app = CoreMgr::GetInstance().GetApp();
    // A core may be built with a null shell, so its existence alone is not enough.
    CHECK(app);
    return app ? *app : NullShell();
}

size_t GetVNStateCount()
{
    return CoreMgr::Exists() ? CoreMgr::GetInstance().vnstates.size() : 0;
}

void PushVNStateCopy()
{
    if (!CoreMgr::Exists()) {
        CHECK(CoreMgr::Exists());
        return;
    }
    auto& vnstates = CoreMgr::GetInstance().vnstates;
    CHECK(vnstates.empty() == false);
    if (vnstates.empty() || !vnstates.back())
        return;  // nothing to copy
    ZAV_LOG(L"CoreMgr::PUSH NOVEL STATE COPY");
    // The copy becomes the current state. A reference taken from CurVNState before this call still
    // names the state underneath.
    vnstates.push_back(std::make_shared<VNState>(*vnstates.back()));
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ResetAllKeyStates();
}

void RevertVNState()
{
    if (!CoreMgr::Exists()) {
        CHECK(CoreMgr::Exists());
        return;
    }
    auto& vnstates = CoreMgr::GetInstance().vnstates;
    CHECK(vnstates.empty() == false);
    ZAV_LOG(L"CoreMgr::REVERT NOVEL STATE");
    // Pops down to the first state: with three on the stack, two go. With one, nothing is popped,
    // but the resets below still run.
    while (vnstates.size() > 1)
        vnstates.pop_back();
    if (!vnstates.empty() && vnstates.back() && vnstates.back()->pEntities &&
        vnstates.back()->pEntities->pBacklog)
        vnstates.back()->pEntities->pBacklog->Reset();
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().ResetAllKeyStates();
    // The empty set keeps no kind, so work queued under the dropped states does not run against
    // the restored one, apart from the entries that a clear never drops.
    CoreMgr::GetInstance().ClearEventFunctions({});
    // Switched on whatever it was before; PushVNStateCopy leaves this flag alone.
    if (CVNLayerMgr::Exists())
        CVNLayerMgr::GetInstance()._enabled = true;
}

bool IsVSyncOn()
{
    if (SysVars_Exists()) {
        // A tracked value wins even when it is false: tracked false with a core value of true
        // gives false. Only an unset one falls through to the core variable.
        const std::optional<bool>& tracked = SysVars().vsync.getCurVal();
        if (tracked.has_value())
            return *tracked;
    }
    return CoreVars().vsync;
}

// Answers by fetching the stream, not by merely looking for the file, so asking may create a
// temporary stream. Without system variables, a defined path or a loader the answer is false.
bool doesSysMsgScriptExist()
{
    if (!SysVars_Exists())
        return false;
    const NFilepath script = SysVars().sysMsgboxScript.getCurVal();
    if (script.IsUndefined())
        return false;
    if (!CStreamLoadMgr::Exists())
        return false;
    // Scripts are assets: looked up in the data directory, kept only while used.
    return CStreamLoadMgr::GetInstance().get_stream_createIfNone(script, StreamLifetime::temporary,
                                                                 CStreamLoadMgr::GetPath::data_dir) != nullptr;
}

bool return_true_predicate() { return true; }

namespace {
// Kept apart from the build stamp, whose month names may hold a 't' of their own.
constexpr std::string_view kVersion = "17.5.0";
constexpr std::string_view kVersionSuffix = "";

// A 't' in the number or the suffix marks a test version; "17.5.0" has none, while a suffix such
// as "t1" would count.
bool VersionIsTest()
{
    return kVersion.find('t') != std::string_view::npos || kVersionSuffix.find('t') != std::string_view::npos;
}
}  // namespace

const std::string& GetCoreVersion()
{
    // Put together on the first call and kept, so the returned reference stays good for later use.
    static const std::string version = [] {
        std::string text = std::string(kVersion) + std::string(kVersionSuffix);
        // The stamp is the time this source file was compiled, so a build that does not recompile
        // it keeps the old one.
        if (VersionIsTest())
            text += std::string(" ") + __DATE__ + " " + __TIME__;
        return text;
    }();
    return version;
}

bool IsCoreVersionTest() { return VersionIsTest(); }

}  // namespace CoreHelper

}  // namespace zav
