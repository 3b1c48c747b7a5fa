// Tile maps and the walk area: tilemap, walkArea, walkAreaCG, walkAreaTileChar, the walk speeds and
// setState.
#include "Code/87.CmdHandlers/CmdHandlerMap.h"

#include <span>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"
#include "Code/80.Obj/Tilemap/NTilemap.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::CmdHandlers {

bool RequireWalkArea()
{
    if (CPathfinderMgr::Exists() && CPathfinderMgr::GetInstance().HasWalkAreaObj())
        return true;
    ZAV_LOG_ERROR(L"walk area does not exist");
    return false;
}

CommandResult PlaceTileObj(const TileObjPlacement& placement)
{
    NObj& obj = *placement.obj;
    CPathfinderMgr& pathfinder = CPathfinderMgr::GetInstance();
    NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
    if (auto* renderable = record.TryGetComponent<CRenderable>()) {
        renderable->_camera_relationship = static_cast<CameraRelationship>(placement.camera);
        renderable->_same_z_resolution = 1;
    }
    const std::optional<CoreMath::Vector2i> centre = pathfinder.TileToPixel(placement.cell.x(), placement.cell.y());
    if (!centre)
        return CommandResult::failure_error_handled;
    record.GetComponent<CTileConfiguration>().SetCurrentTile(placement.cell);
    const TextureInfo frame = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
    CTransform& transform = record.GetComponent<CTransform>();
    transform.SetXY(static_cast<float>(placement.offset.x() + centre->x()) - 0.5f * static_cast<float>(frame.render_size.x()),
                    static_cast<float>(placement.offset.y() + centre->y()) - 0.5f * static_cast<float>(frame.render_size.y()));
    transform.SetR(static_cast<float>(placement.layer));
    record.GetComponent<CColour>().SetAlpha(placement.hidden ? 0.0f : 255.0f);

    obj.DrawObj(0);
    if (placement.older)
        placement.older->Destroy();
    const std::shared_ptr<NObj> walk_area = pathfinder.GetWalkAreaObj();
    if (!walk_area || !walk_area->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(placement.obj)) {
        CHECK_FAILED("CPathfinderMgr::GetInstance().GetWalkAreaObj(). GetAbstractState(NStateGetMethod::PUSH). "
                     "GetComponent<CNode>(). AddChild(obj)");
        return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

namespace {

int32_t IntAt(const std::vector<std::wstring>& tokens, size_t index)
{
    return CmdHandlers::TokenToInt(tokens[index]);
}

}  // namespace

CommandResult Execute_tilemap(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    if (!CObjHelper::getObjWithName_andOfType(name, {NType::tilemap}, true).is_valid_search)
        return CommandResult::failure_error_handled;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4, 5}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {6}))
        return CommandResult::error_invalid_input;
    const std::wstring map = CVarParserMgr::EvaluateArgument(tokens[2]);
    if (const auto fetching = CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(
            EvalZavPath(L"Maps/", map), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir))
        return *fetching;

    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(tokens[3]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(tokens[4]));
    const auto layer = static_cast<float>(CmdHandlers::TokenToDouble(tokens[5]));
    const int32_t spacing = CmdHandlers::TokenToInt(tokens[6]);
    const bool hidden = NHelper::checkStringEndsInZero(tokens[0]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::tilemap;
    creation.name = name;
    creation.create = [&] { return std::shared_ptr<NObj>(NTilemap::Create(name, map, spacing)); };
    creation.fill = [&](NObj& obj) {
        NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
        record.GetComponent<CTransform>().SetCreateOriginXY(x, y);
        record.GetComponent<CTransform>().SetR(layer);
        record.GetComponent<CColour>().SetAlpha(hidden ? 0.0f : 255.0f);
    };
    creation.createFailure = CommandResult::failure_no_error;
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_walkArea(const ParseInfo& info)
{
    if (!CPathfinderMgr::Exists()) {
        CHECK(CPathfinderMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    return CPathfinderMgr::GetInstance().setWalkArea(info.tokens[1]) ? CommandResult::success
                                                                      : CommandResult::failure_error_handled;
}

CommandResult Execute_walkAreaCG(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4, 5, 6, 7}))
        return CommandResult::error_invalid_input;
    const std::wstring image = CVarParserMgr::EvaluateArgument(tokens[2]);
    if (const auto fetching = CmdHandlers::FetchImage(image))
        return *fetching;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::tilemap_cg}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    if (!CmdHandlers::RequireWalkArea())
        return CommandResult::failure_error_handled;

    CmdHandlers::TileObjPlacement placement;
    placement.offset = {IntAt(tokens, 6), IntAt(tokens, 7)};
    placement.obj = NTileSprite::Create(name, image, placement.offset);
    if (!placement.obj || !CObjHelper::isValidObjNameFormat(name))
        return CommandResult::failure_error_handled;
    placement.older = older.foundEntity;
    placement.cell = {IntAt(tokens, 3), IntAt(tokens, 4)};
    placement.layer = IntAt(tokens, 5);
    placement.hidden = NHelper::checkStringEndsInZero(tokens[0]);
    return CmdHandlers::PlaceTileObj(placement);
}

CommandResult Execute_walkAreaTileChar(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    // Without a group every later token stands one place earlier.
    const bool has_group = !NHelper::checkStringIsNumber(tokens[3]);
    const size_t sheet_at = has_group ? 3 : 2;
    const size_t first_number = sheet_at + 1;
    for (size_t i = first_number; i < first_number + 7; ++i)
        if (i >= tokens.size() || !NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(i)}))
            return CommandResult::error_invalid_input;
    const std::wstring sheet = CVarParserMgr::EvaluateArgument(tokens[sheet_at]);
    if (const auto fetching = CmdHandlers::FetchImage(sheet))
        return *fetching;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::tilemap_char}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    if (!CmdHandlers::RequireWalkArea())
        return CommandResult::failure_error_handled;

    const size_t direction_at = first_number + 7;
    const std::span<const std::wstring> view(tokens);
    int32_t direction = CTileConfiguration::right;
    if (CCommandHelper::tokenIsCmdOption(view, static_cast<int32_t>(direction_at), L"down"))
        direction = CTileConfiguration::down;
    else if (CCommandHelper::tokenIsCmdOption(view, static_cast<int32_t>(direction_at), L"up"))
        direction = CTileConfiguration::up;
    else if (CCommandHelper::tokenIsCmdOption(view, static_cast<int32_t>(direction_at), L"left"))
        direction = CTileConfiguration::left;

    CmdHandlers::TileObjPlacement placement;
    const CoreMath::Vector2i frame_size{IntAt(tokens, first_number), IntAt(tokens, first_number + 1)};
    placement.offset = {IntAt(tokens, first_number + 5), IntAt(tokens, first_number + 6)};
    placement.obj = NTileChar::Create(name, sheet, frame_size, placement.offset, direction);
    if (!placement.obj || !CObjHelper::isValidObjNameFormat(name))
        return CommandResult::failure_error_handled;
    placement.older = older.foundEntity;
    placement.cell = {IntAt(tokens, first_number + 2), IntAt(tokens, first_number + 3)};
    placement.layer = IntAt(tokens, first_number + 4);
    placement.camera = static_cast<int32_t>(
        CRenderable::ParseCameraRelationship(view, static_cast<int32_t>(direction_at + 1)).value);
    placement.hidden = NHelper::checkStringEndsInZero(tokens[0]);
    if (const CommandResult placed = CmdHandlers::PlaceTileObj(placement); placed != CommandResult::success)
        return placed;

    ParseInfo collider = info;
    collider.tokens = {L"addColliderTile", name, has_group ? tokens[2] : name};
    collider.line = ParseHandler::JoinTokensFrom(collider.tokens, 0);
    collider.line_non_parsed = collider.line;
    return Execute_addColliderTile(collider);
}

CommandResult Execute_defaultWalkSpeed(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const auto speed = static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[1]));
    if (!(speed > 0.0f))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().default_walk_speed_ms_per_unit.setCurVal(speed);
    return CommandResult::success;
}

CommandResult Execute_walkSpeed(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const auto speed = static_cast<float>(CmdHandlers::TokenToDouble(tokens[2]));
    if (!(speed > 0.0f))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(name, {NType::tilemap_cg, NType::tilemap_char}, true);
    if (!found.is_valid_search || !found.foundEntity) {
        ZAV_LOG_ERROR(L"target: {} does not exist or is not a valid tilemap_cg or tilemap_char", name);
        return CommandResult::failure_error_handled;
    }
    if (!CmdHandlers::RequireWalkArea())
        return CommandResult::error_invalid_input;
    found.foundEntity->GetAbstractState(NStateGetMethod::PUSH)
        .GetComponent<CSpriteAnimationCtrl>()
        .GetData()
        .frames_total_duration_ms_override = speed;
    return CommandResult::success;
}

CommandResult Execute_setState(const ParseInfo& /*info*/)
{
    return CommandResult::success;
}

}  // namespace zav::NCommands
