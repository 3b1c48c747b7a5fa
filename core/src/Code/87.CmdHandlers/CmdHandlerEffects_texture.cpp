// Render parents (asRenderParent) and textures made by script (textureCreate, textureCreateRect).
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerEffects.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// Under "Images/"; a name that would leave the game's folders is refused there with an error.
NFilepath TexturePath(const std::wstring& name) { return EvalZavPath(L"Images/", name); }

}  // namespace

namespace NCommands {

// Reads the object selection and then one bool word, and switches the render type of each object
// that can serve as a render parent.
CommandResult Execute_asRenderParent(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const std::size_t flag_index = static_cast<std::size_t>(found.token_count) + 1;
    // The bool test is needed as well as isTrueToken below: without it a misspelt word would be
    // taken for false and switch the objects back.
    if (flag_index >= view.size() || !NHelper::checkTokenIsBool(view[flag_index]))
        return CommandResult::error_invalid_input;
    const bool on = NHelper::isTrueToken(view[flag_index]);
    for (const std::shared_ptr<NObj>& obj : found.objs) {
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::PUSH);
        // An object needs both a colour and a transform. One that lacks either is logged and
        // skipped; the others are still changed, and the command reports success. The same test
        // applies when switching off.
        if (!state.HasComponent<CColour>() || !state.HasComponent<CTransform>()) {
            ZAV_LOG_ERROR(L"obj: '{}' cannot be set asRenderParent", obj->getName());
            continue;
        }
        // Switching off writes the normal type, not whatever type the object had before.
        if (CRenderable* renderable = state.TryGetComponent<CRenderable>())
            renderable->_render_type_raw = on ? RenderType::render_parent : RenderType::normal;
    }
    return CommandResult::success;
}

// The words after the name are a base image followed by overlays of three words each. The images
// are fetched first, then the texture is made, and its definition is recorded last.
CommandResult Execute_textureCreate(const ParseInfo& info)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::GetInstance().EvaluateBrackets(tokens[1], true);
    const NFilepath path = TexturePath(name);
    if (path.IsUndefined())
        return CommandResult::failure_error_handled;
    // The words are copied as written, brackets included. The loop evaluates the image names just
    // for fetching, so both CreateCustomTexture and the recorded definition get the unevaluated
    // words.
    const CustomTextureDefinition arguments(tokens.begin() + 2, tokens.end());

    // The base image, then each overlay's image.
    for (std::size_t i = 0; i < arguments.size(); i += i == 0 ? 1 : 3) {
        // The indices visited are 0, 1, 4, 7 and so on: the base image, then the first word of
        // each overlay. With seven arguments, which is a base and two overlays, the loop looks at
        // 0, 1 and 4.
        const std::wstring image = CVarParserMgr::GetInstance().EvaluateBrackets(arguments[i], true);
        // The first image with a result to report ends the command, before the texture or its
        // record exists.
        if (const auto fetching =
                CTextureMgr::GetInstance().CommandTriggerCreateTexture_IfNeeded(image, StreamLifetime::temporary, false))
            return *fetching;
    }
    if (!CTextureMgr::GetInstance().CreateCustomTexture(path, arguments, StreamLifetime::temporary))
        return CommandResult::failure_error_handled;
    // This is written after the texture has been made, so a failed creation leaves no definition
    // behind. Creating the same path again overwrites the earlier entry.
    CoreHelper::SysVars().customTextures.getCurValMod()[path.GetFilepathFromTop()] = arguments;
    NHelper::CalcTimePassed(start, L"[Execute_textureCreate: " + name + L"]");
    return CommandResult::success;
}

// No image is fetched here. Unlike textureCreate, it passes on and records the whole line, with
// the command word and the name in front, so readers of customTextures meet both shapes.
CommandResult Execute_textureCreateRect(const ParseInfo& info)
{
    const NFilepath path = TexturePath(CVarParserMgr::GetInstance().EvaluateBrackets(info.tokens[1], true));
    // The error for a refused name has been given while the path was built, so the result says it
    // is handled.
    if (path.IsUndefined())
        return CommandResult::failure_error_handled;
    if (!CTextureMgr::GetInstance().CreateCustomTexture(path, info.tokens, StreamLifetime::temporary))
        return CommandResult::failure_error_handled;
    CoreHelper::SysVars().customTextures.getCurValMod()[path.GetFilepathFromTop()] = info.tokens;
    return CommandResult::success;
}

}  // namespace NCommands

}  // namespace zav
