// Handlers of the text box appearance commands: draw method, text speed, a skin image behind a
// box, the icon shown while a box waits and the strength of the flow effect.
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Whether the token names an image file or an animation, which is then loaded. Quiet when it names
// neither: in that place a box name is a correct line, not a missing image.
bool LookLoadsAsImage(const std::wstring& token)
{
    const std::wstring name = NHelper::RemoveQuotes(token);
    if (name.empty() || !CTextureMgr::Exists())
        return false;
    // Animations are looked up by name and go straight to the preload. Any other name must first
    // resolve to a path under Images/ and have its stream loaded, or it is not taken for an image.
    const auto& animations = CoreHelper::SysVars().animationRes.getCurVal().el;
    if (animations.find(name) == animations.end()) {
        if (!CStreamLoadMgr::Exists())
            return false;
        const NFilepath path = EvalZavPath(L"Images/", name);
        if (path.IsUndefined() || !CStreamLoadMgr::GetInstance().load_stream(path, CStreamLoadMgr::GetPath::data_dir))
            return false;
    }
    return CTextureMgr::GetInstance().PreloadImage(name);
}

bool LookOptionAt(const ParseInfo& info, size_t index, const wchar_t* option)
{
    return CCommandHelper::tokenIsCmdOption(std::span<const std::wstring>(info.tokens), static_cast<int32_t>(index),
                                            option);
}

}  // namespace

// Any line of three or more tokens is the named form, so extra tokens at the end are tolerated.
// The number is stored without a range check.
CommandResult Execute_textDrawMethod(const ParseInfo& info)
{
    const bool named = info.tokens.size() >= 3;
    const int at = named ? 2 : 1;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {at}))
        return CommandResult::error_invalid_input;
    const int32_t method = CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(at)]);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named))
        box->GetState(NStateGetMethod::PUSH).formatSettings.text_draw_method = method;
    return CommandResult::success;
}

CommandResult Execute_textSpeed(const ParseInfo& info)
{
    const bool named = info.tokens.size() == 3;
    const size_t at = named ? 2 : 1;
    // Left empty when the speed follows the system setting; followAuto then tells which of the two
    // system options was given. A number gives a set speed with followAuto false.
    std::optional<int32_t> speed;
    bool followAuto = false;
    if (LookOptionAt(info, at, L"followSystem")) {
        followAuto = false;
    } else if (LookOptionAt(info, at, L"followSystemAuto")) {
        followAuto = true;
    } else {
        if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {static_cast<int>(at)}))
            return CommandResult::error_invalid_input;
        speed = CmdHandlers::TokenToInt(info.tokens[at]);
        // Zero is accepted; only negative speeds are refused, before a box is touched.
        if (*speed < 0)
            return CommandResult::error_invalid_input;
    }
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        TextboxFormatSettings& settings = box->GetState(NStateGetMethod::PUSH).formatSettings;
        // Both fields are written each time, so that nothing of an earlier choice stays behind,
        // such as a fixed speed beside followSystemAuto.
        settings.textSpeed = speed;
        settings.text_speed_follow_auto = followAuto;
    }
    return CommandResult::success;
}

// u is 1 when the box name is left out, which moves every index down by one. In `cmd "a" 10 20 50`
// token 1 loads as an image, so u = 1, the position is at 2 and 3 and the scale at 4. With a box
// name in front u = 0 and the same values sit at 3, 4 and 5.
CommandResult Execute_textboxSkin(const ParseInfo& info)
{
    const std::vector<std::wstring>& t = info.tokens;
    // The choice rests on whether token 1 loads, so a box that shares its name with an image is
    // read as the image.
    const int u = LookLoadsAsImage(t[1]) ? 1 : 0;
    const int imageAt = 2 - u;
    if (!NHelper::checkArgsAreNumbers(t, {3 - u, 4 - u}))
        return CommandResult::error_invalid_input;
    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(t[static_cast<size_t>(3 - u)]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(t[static_cast<size_t>(4 - u)]));
    float scaleX = 100.0f;
    float scaleY = 100.0f;
    // One scale token sets both axes and a second one replaces only the vertical: 50 gives 50 and
    // 50, while 50 80 gives 50 and 80. Without them 100 stands.
    if (NHelper::checkArgsAreScaleTokens(t, {5 - u}))
        scaleX = scaleY = NHelper::getScaleFromScaleToken(t[static_cast<size_t>(5 - u)]);
    if (NHelper::checkArgsAreScaleTokens(t, {6 - u}))
        scaleY = NHelper::getScaleFromScaleToken(t[static_cast<size_t>(6 - u)]);
    const std::wstring image = NHelper::RemoveQuotes(t[static_cast<size_t>(imageAt)]);

    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, u == 0)) {
        sTextbox& state = box->GetState(NStateGetMethod::PUSH);
        // The child's name is built from the box's, so a box "msg" gets a skin "msg_skin". A null
        // result ends the command; boxes handled before it keep their skins.
        const std::shared_ptr<NSprite> skin = NSprite::Create(NType::cg, box->getName() + L"_skin", image);
        if (!skin)
            return CommandResult::failure_no_error;
        // Written to the box's own transform; the skin's is set up separately below.
        state.GetComponent<CTransform>()._parent_child_relationship = 0;
        sSprite& skinState = skin->GetState();
        CTransform& transform = skinState.GetComponent<CTransform>();
        transform._create_origin = CoreMath::Vector3f(0.0f, 0.0f, 0.0f);
        transform.SetCreateOriginXY(x, y);
        // Behind the box's glyphs.
        transform.SetR(-1.0f);
        transform.SetScale(scaleX, scaleY, 100.0f);
        // Copied from the box so that both relate to the camera in the same way; a skin with
        // another value could part from its text when the camera moves.
        skinState.GetComponent<CRenderable>()._camera_relationship =
            state.GetComponent<CRenderable>()._camera_relationship;
        // Attached last, once position, scale and camera relationship are set, so the box never
        // holds a half-configured skin.
        if (!state.GetComponent<CNode>().AddChild(skin)) {
            CHECK_FAILED("textbox_node.AddChild(textbox_skin)");
            return CommandResult::failure_error_handled;
        }
    }
    return CommandResult::success;
}

// The optional parts are read left to right, with b as the index of the next token. `cmd box 1 "i"
// 5 6` is named, so b = 2; the number 1 is the position type and moves b to 3; the image is at 3
// and the position at 4 and 5. `cmd "i" 5 6` leaves b = 1 and the position type 0.
CommandResult Execute_textWaitIcon(const ParseInfo& info)
{
    const std::vector<std::wstring>& t = info.tokens;
    // The number test comes first, so a leading position type is never tried as an image. Only a
    // token that is neither counts as a box name.
    const bool named = !NHelper::checkStringIsNumber(t[1]) && !LookLoadsAsImage(t[1]);
    int b = named ? 2 : 1;
    int32_t positionType = 0;
    if (NHelper::checkArgsAreNumbers(t, {b})) {
        positionType = CmdHandlers::TokenToInt(t[static_cast<size_t>(b)]);
        ++b;
    }
    // The length test also covers the image token at b, which the number check does not look at.
    if (static_cast<int>(t.size()) < b + 3 || !NHelper::checkArgsAreNumbers(t, {b + 1, b + 2}))
        return CommandResult::error_invalid_input;
    const std::wstring image = CVarParserMgr::EvaluateArgument(t[static_cast<size_t>(b)]);
    // A result from the fetch is returned at once, before a box has been pushed.
    if (const auto fetching = CmdHandlers::FetchImage(image))
        return *fetching;
    // Rounded down rather than towards zero: 5.7 becomes 5 and -0.5 becomes -1.
    const auto x = static_cast<float>(std::floor(CmdHandlers::TokenToDouble(t[static_cast<size_t>(b) + 1])));
    const auto y = static_cast<float>(std::floor(CmdHandlers::TokenToDouble(t[static_cast<size_t>(b) + 2])));
    // Stops at the first box that does not take the icon; earlier ones keep theirs.
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named))
        if (!box->GetState(NStateGetMethod::PUSH).SetWaitIcon(0, positionType, image, x, y))
            return CommandResult::failure_no_error;
    return CommandResult::success;
}

// There is no named form: the targets are looked up without a name. A strength of 0 is accepted.
CommandResult Execute_textFlowEffect(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t strength = CmdHandlers::TokenToInt(info.tokens[1]);
    if (strength < 0) {
        ZAV_LOG_ERROR(L"[Execute_textFlowEffect] strength needs to be at least 0. provided: {}", strength);
        return CommandResult::failure_error_handled;
    }
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, false))
        box->GetState(NStateGetMethod::PUSH).formatSettings.textFlowStrength = strength;
    return CommandResult::success;
}

}  // namespace zav::NCommands
