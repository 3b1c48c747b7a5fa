// Colour over time (fadein, fadeout, alpha, rgb, hsl) through one shared body, and how an object's
// pixels combine with the picture behind it (blendMode).
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerTween.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Marks a channel that the tween is not to change, so one list of four values can serve alpha
// alone or colour alone.
constexpr float kColourKeep = CTweenHelper::kLeaveAlone;
// Marks a channel that starts from what the object has at that moment. ColourPush puts the real
// value in its place for each object.
constexpr float kColourCurrent = CTweenHelper::kCurrentValue;

// The tokens left once the trailing option words are off, and what the tween readers found in them.
struct ColourLine {
    // Points into the tokens of the ParseInfo, so a ColourLine must not outlive the line it was
    // read from.
    std::span<const std::wstring> view;
    int32_t skip = 0;
    // Its token_count, called k in the handlers, is the base for every later position: the objects
    // take tokens 1 to k and the arguments start at k + 1.
    CTweenHelper::TweenObjs found;

    // Positions are computed from k and may lie past the end, so a missing token gives null
    // instead of being indexed. The option words already taken off count as missing too.
    const std::wstring* At(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < view.size() ? &view[static_cast<size_t>(index)] : nullptr;
    }
    // A missing token is no number, so a single call covers both the presence and the form of an
    // argument.
    bool IsNumber(int32_t index) const
    {
        const std::wstring* token = At(index);
        return token && NHelper::checkStringIsNumber(*token);
    }
};

// The skip condition is read first because it shortens the view, and the objects are then found in
// the rest. Fadeout asks for destroyable objects only, since it ends what it fades.
ColourLine ColourReadLine(const ParseInfo& info, bool destroyableOnly)
{
    ColourLine line;
    line.view = std::span<const std::wstring>(info.tokens);
    line.skip = CTweenHelper::getSkipConditionFromToken(line.view);
    line.found = destroyableOnly ? CTweenHelper::getDestroyableTweenObjsFromTokens(line.view, false)
                                 : CTweenHelper::getTweenObjsFromTokens(line.view, false);
    return line;
}

// Two kinds count as screen spaces here. The fades set an action on them and update them at once,
// besides pushing the tween.
bool ColourIsScreenspace(const NObj& obj)
{
    return obj.getNType() == NType::screenspace || obj.getNType() == NType::screen;
}

// Looks at token 1 alone and before any objects are read, because showing or dismissing the
// backlog is no tween at all.
bool ColourTokenIsBacklog(const ParseInfo& info)
{
    return info.tokens.size() > 1 && CCommandHelper::stringToType(info.tokens[1]) == NType::sysBacklog;
}

// The rule image of a fade at p and its vagueness at p + 1 (0.1 when that is no number).
struct ColourRule {
    std::wstring image;
    float vagueness = 0.1f;
};

ColourRule ColourReadRule(const ColourLine& line, const CTweenHelper::MethodToken& method)
{
    // The method is optional and moves the rule by one. In {fadein, obj, 500, rule} k is 1 and the
    // rule is at 1 + 2 = 3; with a method at 3 the rule is at 4 and its vagueness at 5. Without a
    // token there the image stays empty, which means a plain fade.
    const int32_t p = line.found.token_count + (method.is_explicit ? 3 : 2);
    ColourRule rule;
    if (const std::wstring* token = line.At(p))
        rule.image = CVarParserMgr::EvaluateArgument(*token);
    if (line.IsNumber(p + 1))
        rule.vagueness = static_cast<float>(CmdHandlers::TokenToDouble(*line.At(p + 1)));
    return rule;
}

// Fetches the rule image: a result while it loads (the line runs again). A rule that cannot be had
// has told why and is dropped, so the objects fade plainly rather than stay as they were.
std::optional<CommandResult> ColourFetchRule(ColourRule& rule)
{
    if (rule.image.empty())
        return std::nullopt;
    // There are three outcomes: no result means the image is ready, a result that is not done is
    // passed up so that the line runs again, and a done result means there will be no image.
    const std::optional<CommandResult> fetching = CmdHandlers::FetchImage(rule.image);
    if (fetching && !CmdHandlers::LineIsDone(*fetching))
        return fetching;
    if (fetching)
        rule.image.clear();
    return std::nullopt;
}

// The current values replace the markers (and take the given values when relative), then the shared
// step pushes the tween.
void ColourPush(NObj& obj, CTweenCtrl& ctrl, const CmdHandlers::TweenLine& line, TweenType type,
                std::vector<float> init, std::vector<float> dest, bool relative, const TweenInfo::Duration& duration,
                bool kill)
{
    CmdHandlers::ObjTween values;
    values.type = type;
    values.duration = duration;
    values.killEntityWhenDone = kill;
    // Works on both lists in place, so it has to run before they are moved into the tween. The
    // current values are read here, for each object at the moment of its push.
    CTweenHelper::setTweenInitDestVals(init, dest, relative, CTweenHelper::getInitVals(obj, type));
    values.initVals = std::move(init);
    values.destVals = std::move(dest);
    CmdHandlers::PushObjTween(obj, ctrl, line, values);
}

// A blend factor word; any other word counts as "Zero".
uint32_t ColourBlendFactor(std::wstring_view word)
{
    static constexpr struct {
        std::wstring_view word;
        uint32_t value;
    } kFactors[] = {
        {L"Zero", 0x0000},          {L"One", 0x0001},
        {L"SrcColor", 0x0300},      {L"OneMinusSrcColor", 0x0301},
        {L"SrcAlpha", 0x0302},      {L"OneMinusSrcAlpha", 0x0303},
        {L"DstAlpha", 0x0304},      {L"OneMinusDstAlpha", 0x0305},
        {L"DstColor", 0x0306},      {L"OneMinusDstColor", 0x0307},
    };
    // Words are compared exactly, case included, so a differently cased spelling falls through to
    // the answer for unknown words.
    for (const auto& factor : kFactors)
        if (factor.word == word)
            return factor.value;
    return NBlendGL::ZERO;
}

// A blend equation word; any other word is add.
uint32_t ColourBlendEquation(std::wstring_view word)
{
    if (word == L"Subtract")
        return 0x800A;
    if (word == L"ReverseSubtract")
        return 0x800B;
    return NBlendGL::FUNC_ADD;
}

}  // namespace

namespace CmdHandlers {

// Gives each object up to two tweens, one for its colour and, in a fade, one for its volume. The
// command's tokens are passed only so that the first word can choose between colour and HSL. The
// mode decides whether sound takes part and whether the objects end with the tween.
void HandleColour(ColourMode mode, const CTweenHelper::MethodToken& method, const std::vector<std::wstring>& tokens,
                  bool relative, const std::vector<std::shared_ptr<NObj>>& objs, const std::vector<float>& initVal,
                  const std::vector<float>& destVal, const TweenInfo::Duration& duration, int32_t skip)
{
    // The lists hold three colour channels and then alpha, and the fourth entry is indexed again
    // below for the volume, so any other length is turned away before an object is touched.
    if (initVal.size() != 4 || destVal.size() != 4) {
        CHECK(initVal.size() == 4 && destVal.size() == 4);
        return;
    }
    // Tests only how the command word begins, so a relative hsl2 is an HSL tween as well.
    const TweenType type =
        !tokens.empty() && tokens[0].starts_with(L"hsl") ? TweenType::HSL : TweenType::Colour;
    const bool kill = mode == ColourMode::fadeout;

    TweenLine line;
    line.skip_condition = skip;
    line.method = method;

    for (const std::shared_ptr<NObj>& obj : objs) {
        // An object already on its way out gets no new tween and no new record.
        if (!obj || obj->IsTerminatedOrEnding())
            continue;
        // Screen spaces have no transform and fade all the same.
        CTweenCtrl* ctrl = TakeObjTweenCtrl(*obj, false);
        if (!ctrl)
            continue;
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const bool hasColour = state.HasComponent<CColour>();
        CVolume* volume = state.TryGetComponent<CVolume>();

        // Nothing to fade: it ends at once.
        if (kill && !hasColour && !volume && !state.HasComponent<CNonDestroyable>()) {
            // With neither colour nor volume there is no tween that could end the object when it
            // is done, so it is ended here. An object marked as not destroyable is left alone.
            obj->Destroy();
            continue;
        }
        if (hasColour)
            ColourPush(*obj, *ctrl, line, type, initVal, destVal, relative, duration, kill);
        // A sound fades with the picture.
        if (mode != ColourMode::plain && volume) {
            if (kill) {
                // A paused sound is set to 0 before the push, because the push reads the current
                // volume as the start. The tween then runs from 0 to 0 and still ends the object
                // when it is done.
                const CPlayable* playable = state.TryGetComponent<CPlayable>();
                if (playable && playable->GetPlayState() == PlayState::paused)
                    volume->val = 0.0f;
            }
            // The volume goes to 0 in a fadeout and to 100 in a fadein, and is never relative. The
            // kill flag is passed here too, so an object that has sound but no colour also ends
            // after its fadeout.
            ColourPush(*obj, *ctrl, line, TweenType::Volume, {initVal[3]}, {kill ? 0.0f : 100.0f}, false, duration,
                       kill);
        }
    }
}

}  // namespace CmdHandlers

namespace NCommands {

using CmdHandlers::ColourMode;
using CmdHandlers::HandleColour;

// Order matters here: the rule image must be ready before anything is pushed, because the line
// runs again from the start while the image loads. Then the effects are set, and the alpha tweens
// come last.
CommandResult Execute_fadein(const ParseInfo& info)
{
    if (ColourTokenIsBacklog(info)) {
        ZAV_LOG(L"display backlog");
        // Without a backlog to show, the command does nothing and still succeeds.
        if (const Entities* entities = Entities::Current(); entities && entities->pBacklog)
            entities->pBacklog->scrollBacklog(-1, true);
        return CommandResult::success;
    }

    const ColourLine line = ColourReadLine(info, false);
    const int32_t k = line.found.token_count;
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(line.view, k + 1);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromTokens(line.view, k + 2, duration.duration, TweenType::Colour);
    // Leaves before the rule is read, so a line that found no object fetches no image.
    if (line.found.objs.empty())
        return CommandResult::success;

    ColourRule rule = ColourReadRule(line, method);
    if (const auto fetching = ColourFetchRule(rule))
        return *fetching;
    // Used only to compare identities further down; the shared pointers in line.found keep the
    // objects alive meanwhile.
    std::vector<const NObj*> ruled;
    if (!rule.image.empty()) {
        for (const std::shared_ptr<NObj>& obj : line.found.objs) {
            // Looked up without a push, so an object that cannot carry the effect gets no needless
            // record. It is not listed as ruled and fades in by alpha alone.
            if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CShaderCtrl>())
                continue;
            auto& shaders = obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>();
            // Only the first effect of a '.' line holds the script.
            const auto effect =
                NShader_FadeAlphaTex::CreateFadein(obj, rule.image, rule.vagueness,
                                                   static_cast<int32_t>(duration.duration.time),
                                                   CTweenHelper::IsParserWaitingOnSync());
            // A refused effect ends the command before any alpha tween is pushed, though objects
            // earlier in the list already have their effect.
            if (!shaders.SetShader(effect, nullptr))
                return CommandResult::failure_no_error;
            ruled.push_back(obj.get());
        }
    }

    for (const std::shared_ptr<NObj>& obj : line.found.objs) {
        if (ColourIsScreenspace(*obj)) {
            // The action is set and the update run with no time passing before the tween is
            // pushed. Fadeout does its update after the tweens, so the two orders are not
            // interchangeable.
            if (auto* screenspace = dynamic_cast<sScreenspace*>(&obj->GetAbstractState(NStateGetMethod::PUSH)))
                screenspace->_executing_action = sScreenspace::action::fadein;
            obj->UpdateObj(0.0);
        }
        // An object revealed by its rule image starts just below opaque, so the tween has a way to go.
        const bool isRuled = std::find(ruled.begin(), ruled.end(), obj.get()) != ruled.end();
        // Called for one object at a time because the start differs: a ruled object goes from 254
        // to 255, the others from their current alpha to 255. Red, green and blue are left alone.
        HandleColour(ColourMode::fadein, method, info.tokens, false, {obj},
                     {kColourKeep, kColourKeep, kColourKeep, isRuled ? 254.0f : kColourCurrent},
                     {kColourKeep, kColourKeep, kColourKeep, 255.0f}, duration.duration, line.skip);
    }
    return CommandResult::success;
}

// Splits the objects in two: those that can carry the rule's effect get the effect, and the rest
// go through HandleColour, which fades them to 0 and ends them.
CommandResult Execute_fadeout(const ParseInfo& info)
{
    if (ColourTokenIsBacklog(info)) {
        ZAV_LOG(L"dismiss backlog");
        // Dismissing only switches the variable that says whether the backlog shows; no object is
        // faded.
        CoreHelper::SysVars().backlog_showing.setCurVal(false);
        return CommandResult::success;
    }

    const ColourLine line = ColourReadLine(info, true);
    const int32_t k = line.found.token_count;
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(line.view, k + 1);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromTokens(line.view, k + 2, duration.duration, TweenType::Colour);
    if (line.found.objs.empty()) {
        // ".fadeout all" waits until the objects still ending are gone.
        if (CCommandHelper::tokenIsCmdOption(info.tokens, 1, L"all") && CTweenHelper::IsParserWaitingOnSync())
            return CmdHandlers::ClearDestroyableObjects(info);
        return CommandResult::success;
    }

    ColourRule rule = ColourReadRule(line, method);
    if (const auto fetching = ColourFetchRule(rule))
        return *fetching;
    // The objects to fade by alpha: all of them without a rule, otherwise just those without a
    // shader control.
    std::vector<std::shared_ptr<NObj>> byAlpha;
    if (rule.image.empty()) {
        byAlpha = line.found.objs;
    } else {
        for (const std::shared_ptr<NObj>& obj : line.found.objs) {
            if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CShaderCtrl>()) {
                byAlpha.push_back(obj);
                continue;
            }
            // An object handled here is not added to byAlpha, so it gets no alpha or volume tween
            // from this command, and HandleColour does not end it.
            auto& shaders = obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>();
            const auto effect =
                NShader_FadeAlphaTex::CreateFadeout(obj, rule.image, rule.vagueness,
                                                    static_cast<int32_t>(duration.duration.time),
                                                    CTweenHelper::IsParserWaitingOnSync());
            if (!shaders.SetShader(effect, nullptr))
                return CommandResult::failure_error_handled;
        }
    }

    // The action is set before the tweens are pushed, and the update with no time passing follows
    // after them, so it already meets both.
    for (const std::shared_ptr<NObj>& obj : line.found.objs)
        if (ColourIsScreenspace(*obj))
            if (auto* screenspace = dynamic_cast<sScreenspace*>(&obj->GetAbstractState(NStateGetMethod::PUSH)))
                screenspace->_executing_action = sScreenspace::action::fadeout;
    // One call serves the whole list, since every object starts from its own current alpha through
    // the marker.
    if (!byAlpha.empty())
        HandleColour(ColourMode::fadeout, method, info.tokens, false, byAlpha,
                     {kColourKeep, kColourKeep, kColourKeep, kColourCurrent}, {kColourKeep, kColourKeep, kColourKeep, 0.0f},
                     duration.duration, line.skip);
    for (const std::shared_ptr<NObj>& obj : line.found.objs)
        if (ColourIsScreenspace(*obj))
            obj->UpdateObj(0.0);
    return CommandResult::success;
}

// The value comes first and moves the rest by one: in {alpha, obj, 128, 500} k is 1, alpha is
// token 2, the duration is read at 3 and a method at 4.
CommandResult Execute_alpha(const ParseInfo& info)
{
    const ColourLine line = ColourReadLine(info, false);
    const int32_t k = line.found.token_count;
    if (!line.IsNumber(k + 1))
        return CommandResult::error_invalid_input;
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(line.view, k + 2);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromTokens(line.view, k + 3, duration.duration, TweenType::Colour);
    const auto alpha = static_cast<float>(CmdHandlers::TokenToInt(*line.At(k + 1)));
    // The plain mode leaves the volume alone and does not end the object, even at alpha 0. The
    // three colour channels keep their values.
    HandleColour(ColourMode::plain, method, info.tokens, NHelper::checkStringEndsInTwo(info.tokens[0]), line.found.objs,
                 {kColourKeep, kColourKeep, kColourKeep, kColourCurrent}, {kColourKeep, kColourKeep, kColourKeep, alpha},
                 duration.duration, line.skip);
    return CommandResult::success;
}

CommandResult Execute_rgb(const ParseInfo& info)
{
    const ColourLine line = ColourReadLine(info, false);
    const int32_t k = line.found.token_count;
    if (!line.At(k + 1))
        return CommandResult::error_invalid_input;
    // The colour reader wants a vector, so the shortened view is copied. Positions in the copy
    // match those in the line, and the option words cannot be mistaken for channels.
    const NHelper::ColourArg colour =
        NHelper::getColourFromArg(std::vector<std::wstring>(line.view.begin(), line.view.end()), k + 1);
    if (colour.failed)
        return CommandResult::error_invalid_input;
    // "#RRGGBB" is one token, decimal channels are three (a fourth number stands where the duration is read).
    const int32_t durationAt = colour.fromHex ? k + 2 : k + 4;
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(line.view, durationAt);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromTokens(line.view, durationAt + 1, duration.duration, TweenType::Colour);
    // The reverse of alpha: the three channels start from their current values and alpha is left
    // alone, so a colour change can run beside a fade.
    HandleColour(ColourMode::plain, method, info.tokens, NHelper::checkStringEndsInTwo(info.tokens[0]), line.found.objs,
                 {kColourCurrent, kColourCurrent, kColourCurrent, kColourKeep},
                 {colour.colour.r, colour.colour.g, colour.colour.b, kColourKeep}, duration.duration, line.skip);
    return CommandResult::success;
}

// All three values must be numbers, as there is no one-token form like the hex colour of rgb. That
// fixes the duration at k + 4 and the method at k + 5.
CommandResult Execute_hsl(const ParseInfo& info)
{
    const ColourLine line = ColourReadLine(info, false);
    const int32_t k = line.found.token_count;
    if (!line.IsNumber(k + 1) || !line.IsNumber(k + 2) || !line.IsNumber(k + 3))
        return CommandResult::error_invalid_input;
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(line.view, k + 4);
    const CTweenHelper::MethodToken method =
        CTweenHelper::getTweenMethodFromTokens(line.view, k + 5, duration.duration, TweenType::Colour);
    // Dereferences without asking, which holds only because the three positions it is used for
    // were checked above.
    const auto value = [&line](int32_t at) { return static_cast<float>(CmdHandlers::TokenToDouble(*line.At(at))); };
    // Passes the same kind of lists as rgb. It is the command word in info.tokens that makes
    // HandleColour push an HSL tween, so the values are not converted here.
    HandleColour(ColourMode::plain, method, info.tokens, NHelper::checkStringEndsInTwo(info.tokens[0]), line.found.objs,
                 {kColourCurrent, kColourCurrent, kColourCurrent, kColourKeep},
                 {value(k + 1), value(k + 2), value(k + 3), kColourKeep}, duration.duration, line.skip);
    return CommandResult::success;
}

// Sets the mode at once: no tween is made, so no duration, method or skip condition is read.
CommandResult Execute_blendMode(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const size_t k = static_cast<size_t>(found.token_count);
    // The objects reach the end of the line: there is no mode to read.
    if (found.token_count < 1 || view.size() < k + 2)
        return CommandResult::error_invalid_input;

    BlendMode mode;
    // A preset name comes first, and tokens after it are not read. Without one, two factors are
    // needed; a single word that is no preset leaves the mode at the defaults of BlendMode.
    if (const std::optional<BlendMode> preset = FindBlendPreset(view[k + 1])) {
        mode = *preset;
    } else if (view.size() >= k + 3) {
        mode.rgbSrcFactor = ColourBlendFactor(view[k + 1]);
        mode.rgbDstFactor = ColourBlendFactor(view[k + 2]);
        // The equation is optional. With k = 1, four tokens give the two factors with add, and a
        // fifth at index 4 names the equation.
        mode.rgbEquation = view.size() > k + 3 ? ColourBlendEquation(view[k + 3]) : NBlendGL::FUNC_ADD;
        // Alpha gets its own settings only when all three of its words are there, which for k = 1
        // means at least eight tokens. With fewer, alpha follows the colour settings and the
        // surplus words are not read.
        if (view.size() >= k + 7) {
            mode.alphaSrcFactor = ColourBlendFactor(view[k + 4]);
            mode.alphaDstFactor = ColourBlendFactor(view[k + 5]);
            mode.alphaEquation = ColourBlendEquation(view[k + 6]);
        } else {
            mode.alphaSrcFactor = mode.rgbSrcFactor;
            mode.alphaDstFactor = mode.rgbDstFactor;
            mode.alphaEquation = mode.rgbEquation;
        }
    }

    for (const std::shared_ptr<NObj>& obj : found.objs) {
        // Checked without a push, so an object that is not drawn gets no new record and is passed
        // over without an error.
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CRenderable>())
            continue;
        obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CRenderable>().blendMode = mode;
    }
    return CommandResult::success;
}

}  // namespace NCommands

}  // namespace zav
