#include "Code/88.Managers/TweenMgr/TweenHelper.h"

#include <charconv>
#include <cmath>
#include <cwctype>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/Easing.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/NearestWords.h"
#include "Code/90.Utility/Check.h"

namespace zav {

int32_t CTweenHelper::s_loop_play_type = 0;
int32_t CTweenHelper::s_loop_reps = -1;

namespace {

// A text that passed NHelper::checkStringIsNumber, read without the locale. Such a text holds only
// ASCII digits, one point and a sign; from_chars takes no '+'.
std::optional<double> ReadNumber(std::wstring_view text)
{
    if (!NHelper::checkStringIsNumber(text))
        return std::nullopt;
    std::string ascii;
    for (const wchar_t c : text)
        if (c != L'+')
            ascii.push_back(static_cast<char>(c));
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool LastTokenIsOption(std::span<const std::wstring> tokens, const wchar_t* option)
{
    return !tokens.empty() && CCommandHelper::tokenIsCmdOption(tokens.back(), option);
}

bool IsItemSeparator(wchar_t c) { return c == L',' || c == L'\u3001'; }

// A plain name (no pattern character in it) that no object bears is most likely misspelt; a pattern
// that matches nothing may well mean to.
void NoteUnmatchedName(const std::wstring& name)
{
    static constexpr std::wstring_view kPatternCharacters = L"\\^$.|?*+()[]{}";
    if (name.find_first_of(kPatternCharacters) != std::wstring::npos)
        return;
    std::vector<std::wstring> names;
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithCondition([](NObj&) { return true; }))
        names.push_back(obj->getName());
    const std::wstring hint = NearestWords::Hint(name, names);
    ArgMistake::NoteWarning(hint.empty()
                                ? fmt::format(L"no object is named '{}'; the line runs without it", name)
                                : fmt::format(L"no object is named '{}'{} The line runs without it", name, hint));
}

}  // namespace

// ---- Object tokens ----

CTweenHelper::SearchRange CTweenHelper::getScreenspaceRangeFromToken(std::span<const std::wstring> tokens)
{
    if (LastTokenIsOption(tokens, L"allScreenSpaces"))
        return SearchRange::all_screenspaces;
    if (LastTokenIsOption(tokens, L"sameLevelScreenSpaces"))
        return SearchRange::same_level_screenspaces;
    return SearchRange::current_screenspace;
}

CTweenHelper::TweenObjs CTweenHelper::getTweenObjsFromTokens(std::span<const std::wstring>& tokens,
                                                             bool include_ending)
{
    const SearchRange range = getScreenspaceRangeFromToken(tokens);
    if (range != SearchRange::current_screenspace)
        tokens = tokens.first(tokens.size() - 1);
    if (tokens.size() < 2) {
        ZAV_LOG_ERROR(L"getTweenObjsFromTokens tokens size insufficient");
        return {};
    }

    const NType type = CCommandHelper::stringToType(tokens[1]);
    if (type == NType::screen || type == NType::screenspace) {
        TweenObjs result;
        result.token_count = 1;
        if (!CoreHelper::SysVars_Exists())
            return result;
        SysVars& sys = CoreHelper::SysVars();
        if (type == NType::screen) {
            result.objs.push_back(sys.screen);
        } else if (range == SearchRange::all_screenspaces) {
            sys.screenSpaceStack.trim();
            for (const auto& screenspace : sys.screenSpaceStack.getCurVal())
                result.objs.push_back(screenspace);
        } else if (const std::shared_ptr<Screenspace> current = sys.current_screenspace()) {
            result.objs.push_back(current);
        }
        return result;
    }

    TweenObjs result;
    result.objs = getTweenObjsFromTokens_Helper(tokens, result.token_count, range, include_ending);
    return result;
}

std::vector<std::shared_ptr<NObj>> CTweenHelper::getTweenObjsFromTokens_Helper(std::span<const std::wstring> tokens,
                                                                               int32_t& token_count,
                                                                               SearchRange range, bool include_ending)
{
    token_count = 0;
    std::vector<std::shared_ptr<NObj>> found;
    for (size_t i = 1; i < tokens.size(); ++i) {
        ++token_count;
        std::wstring item = tokens[i];
        // "a, b": an item ending in a comma is followed by another.
        const bool more = !item.empty() && IsItemSeparator(item.back());
        if (more)
            item.pop_back();
        item = CVarParserMgr::EvaluateBrackets_IfExists(item);

        if (const NType type = CCommandHelper::stringToType(item); type != NType::undefined) {
            const auto objs = CObjHelper::getObjsWithNType(type);
            found.insert(found.end(), objs.begin(), objs.end());
        } else if (item.size() > 1 && item.front() == L'!' &&
                   CCommandHelper::tokenIsCmdOption(item.substr(1), L"on_camera")) {
            const auto objs = CObjHelper::getObjsWithCondition([](NObj& obj) {
                const CRenderable* renderable =
                    obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>();
                return !renderable || renderable->_camera_relationship != CameraRelationship::on_camera;
            });
            found.insert(found.end(), objs.begin(), objs.end());
        } else if (!item.empty()) {
            const auto objs = CObjHelper::getObjsWithNameRegex(item, true);
            if (objs.empty())
                NoteUnmatchedName(item);
            found.insert(found.end(), objs.begin(), objs.end());
        }
        if (!more)
            break;
    }

    // Each object once, in the order first found.
    std::unordered_set<const NObj*> seen;
    std::erase_if(found, [&seen](const std::shared_ptr<NObj>& obj) { return !seen.insert(obj.get()).second; });

    int32_t stackTop = -1;
    if (CoreHelper::SysVars_Exists()) {
        SysVars& sys = CoreHelper::SysVars();
        sys.screenSpaceStack.trim();
        stackTop = static_cast<int32_t>(sys.screenSpaceStack.getCurVal().size()) - 1;
    }
    std::erase_if(found, [&](const std::shared_ptr<NObj>& obj) {
        if (!obj)
            return true;
        if (!include_ending && obj->IsTerminatedOrEnding())
            return true;
        const NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        if (!state.HasComponent<CTweenCtrl>())
            return true;
        const CLocation* location = state.TryGetComponent<CLocation>();
        if (!location) {
            CHECK(state.HasComponent<CLocation>());
            return true;
        }
        if (range == SearchRange::current_screenspace)
            return !location->IsInCurrentScreenspace();
        if (range == SearchRange::same_level_screenspaces)
            return location->screenspace_index != stackTop;
        return false;
    });
    return found;
}

CTweenHelper::TweenObjs CTweenHelper::getDestroyableTweenObjsFromTokens(std::span<const std::wstring>& tokens,
                                                                        bool include_ending)
{
    TweenObjs result = getTweenObjsFromTokens(tokens, include_ending);
    std::erase_if(result.objs, [](const std::shared_ptr<NObj>& obj) {
        const NType type = obj->getNType();
        return type != NType::screenspace && type != NType::screen &&
               obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CNonDestroyable>();
    });
    return result;
}

// ---- Other tokens ----

int32_t CTweenHelper::getSkipConditionFromToken(std::span<const std::wstring>& tokens)
{
    if (!LastTokenIsOption(tokens, L"skipNone"))
        return 0;
    tokens = tokens.first(tokens.size() - 1);
    return 2;
}

CTweenHelper::DurationToken CTweenHelper::getDurationFromToken(std::span<const std::wstring> tokens, int32_t index)
{
    DurationToken result;
    result.duration.one_frame_only = LastTokenIsOption(tokens, L"oneFrameOnly");
    if (index < 0 || static_cast<size_t>(index) >= tokens.size())
        return result;
    const std::wstring& token = tokens[static_cast<size_t>(index)];
    // A time or speed below 0 counts as 0, after an error.
    const auto take = [&result](double value, TweenInfo::DurationType type) {
        if (value < 0.0) {
            ZAV_LOG_ERROR(L"duration: {} < 0; it counts as 0, so the change is made at once", value);
            value = 0.0;
        }
        result.valid = true;
        result.duration.type = type;
        result.duration.time = value;
    };

    if (const std::optional<double> number = ReadNumber(token)) {
        // Whole milliseconds: the fraction is dropped.
        take(std::trunc(*number), TweenInfo::DurationType::total_time_ms);
        return result;
    }
    if (const size_t at = token.find(L"ups"); at != std::wstring::npos)
        if (const std::optional<double> speed = ReadNumber(std::wstring_view(token).substr(0, at)))
            take(*speed, TweenInfo::DurationType::unit_per_sec);
    // A word that starts like a number and is none ("600ms") would quietly run at 0 ms.
    const bool numberLike = !token.empty() && (std::iswdigit(token.front()) != 0 ||
                                               (token.size() > 1 && std::wstring_view(L"+-.").find(token.front()) !=
                                                                        std::wstring_view::npos &&
                                                std::iswdigit(token[1]) != 0));
    if (!result.valid && numberLike)
        CLogMgr::Log(CLogMgr::error,
                     fmt::format(L"duration '{}' should be a number of milliseconds (or a speed such as 200ups); "
                                 L"it counts as 0",
                                 token));
    return result;
}

CTweenHelper::MethodToken CTweenHelper::getTweenMethodFromToken(const std::wstring& token,
                                                                const std::optional<TweenInfo::Duration>& duration,
                                                                TweenType type)
{
    if (token.size() >= 2 && token.front() == L'a') {
        const std::optional<double> number = ReadNumber(std::wstring_view(token).substr(1));
        if (number && std::fabs(*number) < 1e18) {
            // Only the low byte counts, so "a300" gives 44.
            const auto value = static_cast<long long>(*number);
            const auto method = static_cast<TweenMethod>(static_cast<uint8_t>(value & 0xFF));
            // The "unknown" number eases linearly anyway; a typo is worth an error, not the fatal box.
            if (method == TweenMethod::unknown) {
                ZAV_LOG_ERROR(L"tween method '{}' is unknown, Linear is used", token);
                return {TweenMethod::Linear, true};
            }
            if (method < TweenMethod::Linear || method > TweenMethod::InOutBounce)
                ArgMistake::NoteWarning(
                    fmt::format(L"'{}' is past the easing list (a1 to a19); the change eases linearly", token));
            return {method, true};
        }
    }
    return {getDefaultTweenMethod(duration, type), false};
}

CTweenHelper::MethodToken CTweenHelper::getTweenMethodFromTokens(std::span<const std::wstring> tokens, int32_t index,
                                                                 const std::optional<TweenInfo::Duration>& duration,
                                                                 TweenType type)
{
    if (index >= 0 && static_cast<size_t>(index) < tokens.size())
        return getTweenMethodFromToken(tokens[static_cast<size_t>(index)], duration, type);
    return {getDefaultTweenMethod(duration, type), false};
}

TweenMethod CTweenHelper::getDefaultTweenMethod(const std::optional<TweenInfo::Duration>& duration, TweenType type)
{
    if (duration && (duration->type == TweenInfo::DurationType::unit_per_sec || duration->time == 0.0))
        return TweenMethod::Linear;
    if (!CoreHelper::SysVars_Exists())
        return TweenMethod::Linear;
    SysVars& sys = CoreHelper::SysVars();
    return type == TweenType::Colour ? sys.tweenMethodDefaultColour.getCurVal() : sys.tweenMethodDefault.getCurVal();
}

TweenMethod CTweenHelper::ResolveTweenMethod(NObj& obj, const MethodToken& choice)
{
    if (choice.is_explicit || choice.method == TweenMethod::Linear || obj.getNType() != NType::sysCamera ||
        !CoreHelper::SysVars_Exists())
        return choice.method;
    LineTrackVar<TweenMethod>& cameraDefault = CoreHelper::SysVars().tweenMethodDefaultCamera;
    cameraDefault.trim();
    return cameraDefault.getCurVal();
}

// ---- Values ----

std::vector<float> CTweenHelper::getInitVals(NObj& obj, TweenType type)
{
    NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::GET);
    switch (type) {
        case TweenType::Colour: {
            const CoreMath::Colour colour = state.GetComponent<CColour>().GetRawVal();
            return {colour.r, colour.g, colour.b, colour.a};
        }
        case TweenType::HSL: {
            const HSL hsl = RgbToHsl(state.GetComponent<CColour>().GetVal());
            return {static_cast<float>(hsl.h), static_cast<float>(hsl.s), static_cast<float>(hsl.l), kCurrentValue};
        }
        case TweenType::MoveX:
            return {state.GetComponent<CTransform>().GetCreateOriginPos().x()};
        case TweenType::MoveY:
            return {state.GetComponent<CTransform>().GetCreateOriginPos().y()};
        case TweenType::MoveZ:
            return {state.GetComponent<CTransform>().GetR() * CTransform::get_layer_to_z_multiplier()};
        case TweenType::MoveLayer:
            return {state.GetComponent<CTransform>().GetR()};
        case TweenType::RotateX:
            return {state.GetComponent<CTransform>().GetRotation().x()};
        case TweenType::RotateY:
            return {state.GetComponent<CTransform>().GetRotation().y()};
        case TweenType::RotateZ:
            return {state.GetComponent<CTransform>().GetRotation().z()};
        case TweenType::ZoomX:
            return {state.GetComponent<CTransform>().GetScale().x()};
        case TweenType::ZoomY:
            return {state.GetComponent<CTransform>().GetScale().y()};
        case TweenType::ZoomZ:
            return {state.GetComponent<CTransform>().GetScale().z()};
        case TweenType::Volume:
            return {state.GetComponent<CVolume>().val};
        default:
            CHECK(false);
            return {};
    }
}

std::vector<float> CTweenHelper::setTweenDestVals(const std::vector<float>& initvals,
                                                  const std::vector<float>& destvals_origin, bool relative)
{
    if (initvals.size() != destvals_origin.size()) {
        CHECK(initvals.size() == destvals_origin.size());
        return initvals;
    }
    std::vector<float> dest = destvals_origin;
    if (relative)
        for (size_t i = 0; i < dest.size(); ++i)
            dest[i] += initvals[i];
    return dest;
}

void CTweenHelper::setTweenInitDestVals(std::vector<float>& initVals, std::vector<float>& destVals, bool relative,
                                        const std::vector<float>& curvals)
{
    if (initVals.size() != destVals.size() || initVals.size() != curvals.size()) {
        CHECK(initVals.size() == destVals.size() && initVals.size() == curvals.size());
        return;
    }
    std::vector<float> init = initVals;
    std::vector<float> dest = destVals;
    for (size_t i = 0; i < init.size(); ++i) {
        if (init[i] == kCurrentValue)
            init[i] = curvals[i];
        const float given = dest[i];
        if (given == kCurrentValue)
            dest[i] = curvals[i];
        if (relative && given != kCurrentValue && given != kLeaveAlone)
            dest[i] += init[i];
    }
    initVals = std::move(init);
    destVals = std::move(dest);
}

// ---- Loops ----

void CTweenHelper::SetLoopConfig(int32_t play_type, int32_t repetitions)
{
    s_loop_play_type = play_type;
    s_loop_reps = repetitions;
}

void CTweenHelper::ApplyLoopConfig(TweenInfo& tween)
{
    tween.tween_play_type = s_loop_play_type;
    tween.SetRepetitions(s_loop_reps);
    tween.tween_loop_cmd = ParseHandler::GetCurParseLine();
}

// ---- Synchronous lines ----

namespace {

Parser* ParsingParser() { return CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser_Parsing_Optional() : nullptr; }

}  // namespace

bool CTweenHelper::IsParserWaitingOnSync()
{
    const Parser* parser = ParsingParser();
    return parser && parser->getParserState() == ParserState::TRY_WAIT_CMDFIN;
}

bool CTweenHelper::finalise_parser_sync_cmd_state()
{
    Parser* parser = ParsingParser();
    if (!parser || parser->getParserState() != ParserState::TRY_WAIT_CMDFIN)
        return false;
    CLogMgr::Log(CLogMgr::verbose,
                 fmt::format(L"finalise_parser_sync_cmd_state done.  source_parser_p: '{}'", parser->unique_id));
    parser->setParserState(ParserState::WAIT_CMDFIN);
    return true;
}

bool CTweenHelper::release_parser_sync_cmd_state_if_needed(const TweenInfo& tween)
{
    if (!tween.isSyncCmd || !CParserMgr::Exists())
        return false;
    const std::shared_ptr<Parser> source_parser =
        CParserMgr::GetInstance().GetParserWithUniqueId_Optional(tween.source_script_id);
    if (!source_parser || source_parser->getParserState() != ParserState::WAIT_CMDFIN)
        return false;
    CLogMgr::Log(CLogMgr::verbose, fmt::format(L"release_parser_sync_cmd_state_if_needed complete.  source_parser_p: '{}'",
                                               tween.source_script_id));
    CHECK(source_parser->setParserState(ParserState::PARSE_CONT));
    return true;
}

}  // namespace zav
