// The layer's per-frame drive: engine events, script events, the text-read modes and the scripts.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/90.Utility/MonotonicClock.h"

namespace zav {

namespace {

constexpr int32_t kCloseRequest = 1;
constexpr int32_t kAutoWaitFallbackMs = 4500;

// Auto-advance state, kept across steps: the wait has begun, and since when.
bool s_autoWaiting = false;
std::optional<int64_t> s_autoStartNs;

int64_t NowNs() { return CoreUtility::MonotonicClock::Get().NowNs(); }

// Still busy with its text: a flow pending or running.
bool TextboxIsWaiting(const NObj& obj)
{
    const auto* box = dynamic_cast<const NTextbox*>(&obj);
    return box && box->getTextCurrentlyFlowing();
}

// "vn_sysAutoWait" in milliseconds; anything but a number (or none) gives the default, since a
// corrupt player copy would otherwise fail the read in every step.
int32_t AutoWaitMs(SysVars& sys)
{
    const auto& vars = sys.user_vars.getCurVal().el;
    const auto found = vars.find(L"vn_sysAutoWait");
    if (found == vars.end() || !found->second.value || !found->second.value->IsNumber())
        return kAutoWaitFallbackMs;
    const double ms = found->second.GetNumber();
    if (!std::isfinite(ms))
        return kAutoWaitFallbackMs;
    if (ms >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (ms <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

void ReleaseIfStopped(Parser* parser)
{
    if (parser && parser->getParserState() == ParserState::PARSE_FIN)
        parser->setParserState(ParserState::PARSE_CONT);
}

bool VoiceIsPlaying()
{
    // The search logs nothing: it runs in every step.
    const bool logging = CLogMgr::Exists() && CLogMgr::GetInstance().IsEnabled();
    if (logging)
        CLogMgr::GetInstance().SetEnabled(false);
    const bool any = !CObjHelper::getObjsWithNType(NType::sound_voice).empty();
    if (logging)
        CLogMgr::GetInstance().SetEnabled(true);
    return any;
}

void ApplyTextreadMethod()
{
    if (!CoreHelper::SysVars_Exists() || !CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return;
    SysVars& sys = CoreHelper::SysVars();
    CParserMgr& parsers = CParserMgr::GetInstance();
    if (Parser* main = parsers.MainParser())
        main->UpdateSkipRange();

    const TextReadMethod method = sys.sysTextReadMethod;
    std::shared_ptr<NObj> textbox;
    if (method == TextReadMethod::read_continue || method == TextReadMethod::read_skip)
        textbox = sys.GetCurrentScreenspaceObj();
    Parser* top = parsers.TopMostParser();

    switch (method) {
    case TextReadMethod::normal:
    case TextReadMethod::normal_force:
        return;
    case TextReadMethod::read_skip:
        // The text shows whole now rather than in the next frame: several lines may pass in a frame.
        if (auto* box = dynamic_cast<NTextbox*>(textbox.get()))
            box->ShowSkippedText();
        if (!textbox || !TextboxIsWaiting(*textbox))
            ReleaseIfStopped(top);
        return;
    case TextReadMethod::read_continue: {
        if (textbox && (TextboxIsWaiting(*textbox) || !top || top->getParserState() != ParserState::PARSE_FIN))
            return;
        // Auto-advance waits for voices, however long they play.
        if (VoiceIsPlaying())
            return;
        const int64_t now = NowNs();
        if (!s_autoStartNs || (textbox && !s_autoWaiting))
            s_autoStartNs = now;
        const int64_t elapsedMs = (now - *s_autoStartNs) / 1'000'000;
        const bool stillWaiting = textbox && elapsedMs < AutoWaitMs(sys);
        if (!stillWaiting)
            ReleaseIfStopped(top);
        s_autoWaiting = stillWaiting;
        return;
    }
    default:
        CLogMgr::LogAt(CLogMgr::error,
                       fmt::format(L"(ApplyTextreadMethod) INVALID STEXT READ METHOD: {}", static_cast<int>(method)),
                       __FILE__, __LINE__, __func__);
        return;
    }
}

}  // namespace

void CVNLayerMgr::Update(double frameTimeMs)
{
    ProcessEvents();
    if (NDialog::Exists())
        NDialog::GetInstance().ClearIfTracking();
    ApplyTextreadMethod();
    if (CParserMgr::Exists())
        CParserMgr::GetInstance().Continue(frameTimeMs);
}

void CVNLayerMgr::ProcessEvents()
{
    CoreVariables& core = CoreHelper::CoreVars();
    while (!_events.empty()) {
        const int32_t code = _events.front();
        _events.pop();
        if (code != kCloseRequest || core.app_type.load() != 1)
            continue;
        // The player's settings go to disk with the next global save.
        RunCommandHandler(L"saveSystemVars", ParseInfo{});
        // A script that handles the close decides whether and when to quit; later codes wait.
        if (TriggerScriptEvent(L"close_signal", 1))
            return;
        core.gameover = true;
    }
}

bool CVNLayerMgr::TriggerScriptEvent(const std::wstring& name, int32_t kind)
{
    // Boxes raised after the engine closed reach here with neither.
    if (!CoreHelper::SysVars_Exists() || !CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return false;
    const SysVars::Events& events = CoreHelper::SysVars().events.getCurVal();
    const auto byName = events.find(name);
    if (byName == events.end())
        return false;
    const auto byKind = byName->second.find(kind);
    if (byKind == byName->second.end() || byKind->second.empty())
        return false;
    Parser* top = CParserMgr::GetInstance().TopMostParser();
    if (!top)
        return false;

    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(byKind->second);
    info.source = fmt::format(L"event: '{}' type: '{}'", name, kind);
    ParseHandler::RunAsTemporary(std::move(info), top->unique_id, true);
    return true;
}

void CVNLayerMgr::SetScriptEvent(const std::wstring& name, int32_t kind, const std::wstring& line)
{
    CoreHelper::SysVars().events.getCurValMod()[name][kind] = line;
}

}  // namespace zav
