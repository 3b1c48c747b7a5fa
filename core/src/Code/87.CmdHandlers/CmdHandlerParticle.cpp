// The particle commands: particleMaker (and its hidden "0" variant) and the ten range commands that
// write what a maker draws each new particle's values from.
#include <functional>
#include <span>

#include "Code/80.Obj/Particle/NParticleMaker.h"
#include "Code/81.Components/Colour.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

using Values = std::span<const std::wstring>;

// The objects of a range command and the value tokens after them; writes into each maker's record
// for the current line and warns for any other object. 15 when the values fail `valid`.
CommandResult WriteRanges(const ParseInfo& info, const std::function<bool(Values)>& valid,
                          const std::function<void(sParticleMaker&, Values)>& write)
{
    std::span<const std::wstring> tokens(info.tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto first = static_cast<size_t>(objs.token_count) + 1;
    const Values values = first <= tokens.size() ? tokens.subspan(first) : Values();
    if (objs.token_count == 0 || !valid(values))
        return CommandResult::error_invalid_input;
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        auto* maker = dynamic_cast<NParticleMaker*>(obj.get());
        if (!maker || obj->getNType() != NType::particle_maker) {
            ZAV_LOG_WARNING(L"object: '{}' is not of type: particle_maker. skipping.", obj->getName());
            continue;
        }
        write(maker->GetState(NStateGetMethod::PUSH), values);
    }
    return CommandResult::success;
}

// At least count values, each a number.
std::function<bool(Values)> Numbers(size_t count)
{
    return [count](Values values) {
        if (values.size() < count)
            return false;
        for (size_t i = 0; i != count; ++i)
            if (!NHelper::checkStringIsNumber(values[i]))
                return false;
        return true;
    };
}

bool ZoomTokens(Values values)
{
    if (values.size() != 2 && values.size() != 4 && values.size() != 6)
        return false;
    for (const std::wstring& value : values)
        if (!NHelper::checkStringIsScaleToken(value))
            return false;
    return true;
}

float Float(Values values, size_t index) { return static_cast<float>(CmdHandlers::TokenToDouble(values[index])); }

CoreMath::Vector3f Vector(Values values, size_t first)
{
    return {Float(values, first), Float(values, first + 1), Float(values, first + 2)};
}

// Channels are whole steps: 127.9 is 127.
CoreMath::Colour ColourAt(Values values, size_t first)
{
    const auto channel = [&values, first](size_t i) { return static_cast<float>(CmdHandlers::TokenToInt(values[first + i])); };
    return {channel(0), channel(1), channel(2), channel(3)};
}

// The 2, 4 or 6 forms of the zoom range: (min, max).
std::pair<CoreMath::Vector3f, CoreMath::Vector3f> ZoomRange(Values values)
{
    const auto scale = [&values](size_t i) { return NHelper::getScaleFromScaleToken(values[i]); };
    switch (values.size()) {
    case 2:
        return {{scale(0), scale(0), scale(0)}, {scale(1), scale(1), scale(1)}};
    case 4:
        return {{scale(0), scale(1), 100.0f}, {scale(2), scale(3), 100.0f}};
    default:
        return {{scale(0), scale(1), scale(2)}, {scale(3), scale(4), scale(5)}};
    }
}

}  // namespace

CommandResult Execute_particleMaker(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4, 5, 6, 7, 8}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const std::wstring image = CVarParserMgr::EvaluateArgument(tokens[2]);
    const auto intAt = [&tokens](size_t index) { return CmdHandlers::TokenToInt(tokens[index]); };
    const bool hidden = NHelper::checkStringEndsInZero(tokens[0]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::particle_maker;
    creation.name = name;
    creation.images = {image};
    creation.create = [&] {
        return std::shared_ptr<NObj>(
            NParticleMaker::Create(name, image, intAt(3), intAt(4), intAt(5), intAt(6), intAt(7), intAt(8)));
    };
    creation.fill = [hidden](NObj& obj) {
        obj.GetAbstractState(NStateGetMethod::GET).GetComponent<CColour>().SetAlpha(hidden ? 0.0f : 255.0f);
    };
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_spawnDelayRange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(2), [](sParticleMaker& record, Values values) {
        record.spawn_delay_min_ms = Float(values, 0);
        record.spawn_delay_max_ms = Float(values, 1);
    });
}

CommandResult Execute_positionRange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(6), [](sParticleMaker& record, Values values) {
        record.pos_range_min = Vector(values, 0);
        record.pos_range_max = Vector(values, 3);
    });
}

CommandResult Execute_rotationRange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(2), [](sParticleMaker& record, Values values) {
        record.rotation_range_min = record.rotation_range_end_min = {Float(values, 0), 0.0f, 0.0f};
        record.rotation_range_max = record.rotation_range_end_max = {Float(values, 1), 0.0f, 0.0f};
    });
}

CommandResult Execute_endRotationRange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(2), [](sParticleMaker& record, Values values) {
        record.rotation_range_end_min = {Float(values, 0), 0.0f, 0.0f};
        record.rotation_range_end_max = {Float(values, 1), 0.0f, 0.0f};
    });
}

CommandResult Execute_zoomRange(const ParseInfo& info)
{
    return WriteRanges(info, ZoomTokens, [](sParticleMaker& record, Values values) {
        const auto [min, max] = ZoomRange(values);
        record.zoom_range_min = record.zoom_range_end_min = min;
        record.zoom_range_max = record.zoom_range_end_max = max;
    });
}

CommandResult Execute_endZoomRange(const ParseInfo& info)
{
    return WriteRanges(info, ZoomTokens, [](sParticleMaker& record, Values values) {
        const auto [min, max] = ZoomRange(values);
        record.zoom_range_end_min = min;
        record.zoom_range_end_max = max;
    });
}

CommandResult Execute_velocityRange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(6), [](sParticleMaker& record, Values values) {
        record.velocity_range_min = Vector(values, 0);
        record.velocity_range_max = Vector(values, 3);
    });
}

CommandResult Execute_acceleration(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(3),
                       [](sParticleMaker& record, Values values) { record.acceleration = Vector(values, 0); });
}

CommandResult Execute_RGBARange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(8), [](sParticleMaker& record, Values values) {
        record.colour_range_start_min = record.colour_range_end_min = ColourAt(values, 0);
        record.colour_range_start_max = record.colour_range_end_max = ColourAt(values, 4);
    });
}

CommandResult Execute_endRGBARange(const ParseInfo& info)
{
    return WriteRanges(info, Numbers(8), [](sParticleMaker& record, Values values) {
        record.colour_range_end_min = ColourAt(values, 0);
        record.colour_range_end_max = ColourAt(values, 4);
    });
}

}  // namespace zav::NCommands
