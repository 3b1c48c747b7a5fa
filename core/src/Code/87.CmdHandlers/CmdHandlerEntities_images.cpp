// The image objects with behaviour of their own: sound (sound_cg), flowing (flow_cg, flow_cg_set),
// nine-slice (ninecg) and skeletal (spine_cg) images, with their hidden "0" variants.
#include <optional>

#include "Code/80.Obj/Effects/FlowCG/NFlowCG.h"
#include "Code/80.Obj/Effects/NineCG/NNineCG.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/80.Obj/Sprite/SoundSprite/NSoundSprite.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

using Tokens = std::vector<std::wstring>;

bool MovementIsZero(int32_t movement)
{
    if (movement != 0)
        return false;
    ZAV_LOG_ERROR(L"movement cannot be 0");
    return true;
}

}  // namespace

CommandResult Execute_sound_cg(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4}) || !NHelper::checkArgsAreWholeNumbers(tokens, {5, 7}))
        return CommandResult::error_invalid_input;
    const std::wstring soundName = tokens[6];
    const CObjHelper::ObjSearchResult sound =
        CObjHelper::getObjWithName_andOfType(soundName, CObjHelper::AudioTypes(), true);
    if (!sound.is_valid_search) {
        ZAV_LOG_ERROR(L"{} is not an audio object", soundName);
        return CommandResult::failure_error_handled;
    }
    const int32_t interval = CmdHandlers::TokenToInt(tokens[7]);
    // A transition is taken only before a second number; the pairs follow it.
    int32_t transition = 1;
    size_t at = 8;
    if (NHelper::checkArgsAreNumbers(tokens, {8, 9})) {
        transition = CmdHandlers::TokenToInt(tokens[8]);
        at = 9;
    }
    std::vector<std::pair<int32_t, std::wstring>> thresholds{{0, tokens[2]}};
    while (at + 1 < tokens.size()) {
        if (!NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)}))
            return CommandResult::error_invalid_input;
        if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at) + 1}))
            break;
        thresholds.emplace_back(CmdHandlers::TokenToInt(tokens[at]), CVarParserMgr::EvaluateArgument(tokens[at + 1]));
        at += 2;
    }
    int32_t offset = 0;
    if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)})) {
        offset = CmdHandlers::TokenToInt(tokens[at]);
        ++at;
    }
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, at);
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::sound_cg;
    creation.name = name;
    for (const auto& threshold : thresholds)
        creation.images.push_back(threshold.second);
    creation.create = [&] {
        return std::shared_ptr<NObj>(NSoundSprite::Create(name, soundName, interval, offset, thresholds, transition));
    };
    creation.fill = [&](NObj& obj) {
        CmdHandlers::PlaceCreated(obj, camera, static_cast<float>(CmdHandlers::TokenToInt(tokens[3])),
                                  static_cast<float>(CmdHandlers::TokenToInt(tokens[4])),
                                  static_cast<float>(CmdHandlers::TokenToInt(tokens[5])),
                                  NHelper::checkStringEndsInZero(tokens[0]));
    };
    creation.drawOnce = true;
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_flow_cg(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {5}, NHelper::FractionRead::floored) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {6}))
        return CommandResult::error_invalid_input;
    const int32_t movement = CmdHandlers::TokenToInt(tokens[6]);
    // Refused before anything is made: an older image of the name stays.
    if (MovementIsZero(movement))
        return CommandResult::failure_error_handled;
    const bool vertical = CCommandHelper::tokenIsCmdOption(tokens, 7, L"vertical");
    size_t next = vertical ? 8 : 7;
    std::optional<float> offset;
    if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(next)})) {
        offset = static_cast<float>(CmdHandlers::TokenToDouble(tokens[next]));
        ++next;
    }
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, next);
    const std::wstring image = CVarParserMgr::EvaluateArgument(tokens[2]);
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::flow_cg;
    creation.name = name;
    creation.images = {image};
    creation.create = [&] { return std::shared_ptr<NObj>(NFlowCG::Create(name, image)); };
    creation.fill = [&](NObj& obj) {
        CmdHandlers::PlaceFromTokens(obj, tokens, camera);
        sFlowCG& record = static_cast<NFlowCG&>(obj).GetState();
        record.move_units_per_second = static_cast<float>(movement);
        record.direction = vertical ? 1 : 0;
        if (offset)
            (vertical ? record.offset_px.y() : record.offset_px.x()) = *offset;
    };
    creation.createFailure = CommandResult::failure_no_error;
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_flow_cg_set(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(name, {NType::flow_cg}, false);
    const auto flow = found.is_valid_search ? std::dynamic_pointer_cast<NFlowCG>(found.foundEntity) : nullptr;
    if (!flow) {
        ZAV_LOG_ERROR(L"flow_cg with name: '{}' does not exist", name);
        return CommandResult::failure_error_handled;
    }
    sFlowCG& record = flow->GetState(NStateGetMethod::PUSH);
    const int32_t movement = CmdHandlers::TokenToInt(tokens[2]);
    if (MovementIsZero(movement))
        return CommandResult::failure_error_handled;
    record.move_units_per_second = static_cast<float>(movement);
    if (CCommandHelper::tokenIsCmdOption(tokens, 3, L"vertical"))
        record.direction = 1;
    else if (CCommandHelper::tokenIsCmdOption(tokens, 3, L"horizontal"))
        record.direction = 0;
    return CommandResult::success;
}

CommandResult Execute_ninecg(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {5}, NHelper::FractionRead::floored) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {6, 7, 8, 9, 10, 11}))
        return CommandResult::error_invalid_input;
    int32_t stretchType = 0;
    size_t cameraAt = 12;
    if (NHelper::checkArgsArePositiveNumbers(tokens, {12})) {
        stretchType = CmdHandlers::TokenToInt(tokens[12]);
        if (stretchType > 2)
            return CommandResult::error_invalid_input;
        cameraAt = 13;
    }
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, cameraAt);
    const auto intAt = [&tokens](size_t index) { return CmdHandlers::TokenToInt(tokens[index]); };
    const CoreMath::Vector2i cutX(intAt(6), intAt(7));
    const CoreMath::Vector2i cutY(intAt(8), intAt(9));
    const CoreMath::Vector2i size(intAt(10), intAt(11));
    const std::wstring image = CVarParserMgr::EvaluateArgument(tokens[2]);
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::nine_cg;
    creation.name = name;
    creation.images = {image};
    creation.create = [&] {
        return std::shared_ptr<NObj>(NNineCG::Create(name, stretchType, image, cutX, cutY, size));
    };
    creation.fill = [&](NObj& obj) { CmdHandlers::PlaceFromTokens(obj, tokens, camera); };
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_spine_cg(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {4, 5}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {6}, NHelper::FractionRead::floored))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const std::wstring skeleton = CVarParserMgr::EvaluateArgument(tokens[2]);
    const std::wstring atlas = CVarParserMgr::EvaluateArgument(tokens[3]);
    const std::wstring animation = CVarParserMgr::EvaluateArgument(tokens[7]);
    const bool repeat = CCommandHelper::tokenIsCmdOption(tokens, 8, L"repeat");
    // The last token of the line, whatever it is.
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, tokens.size() - 1);
    // After the animation: repeat, then the camera word, last.
    for (size_t i = 8; i < tokens.size(); ++i) {
        if (i == 8)
            CmdHandlers::CheckOptionOrCameraWord(tokens, i, {L"repeat"});
        else
            CmdHandlers::CheckOptionOrCameraWord(tokens, i, {});
    }

    CmdHandlers::ObjCreation creation;
    creation.type = NType::extern_spine_cg;
    creation.name = name;
    creation.create = [&] {
        return std::shared_ptr<NObj>(NSprite_Spine::Create(name, skeleton, atlas, animation, repeat));
    };
    creation.fill = [&](NObj& obj) { CmdHandlers::PlaceFromTokens(obj, tokens, camera, 4); };
    return CmdHandlers::CreateObject(creation);
}

}  // namespace zav::NCommands
