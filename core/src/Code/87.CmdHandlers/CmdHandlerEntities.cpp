// The creating pattern and the image and empty objects: bg, cg and empty with their hidden "0"
// variants.
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"

#include <cmath>
#include <span>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/TextEdit.h"
#include "Code/90.Utility/Check.h"

namespace zav::CmdHandlers {

// The common path for creating an object: fetch the images, look for an older object of that name
// and type, create, fill, draw if asked, then swap. The steps that can end the command early come
// before the swap, so the older object stays in the scene until its successor is ready.
CommandResult CreateObject(const ObjCreation& creation)
{
    // The first image with a result ends the command before anything is created. With an empty
    // list this step does nothing.
    for (const std::wstring& image : creation.images) {
        if (const auto fetching = FetchImage(image))
            return *fetching;
    }

    // The older object is just looked up here; ReplaceAndAdd destroys it later, so a failed
    // creation does not cost the scene the old one.
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(creation.name, {creation.type}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;

    // A missing create function is treated like one that returned null. Both end with the result
    // the caller put in createFailure.
    const std::shared_ptr<NObj> created = creation.create ? creation.create() : nullptr;
    if (!created)
        return creation.createFailure;
    if (creation.fill)
        creation.fill(*created);
    // The draw comes after fill, so it already sees the object's position, layer and alpha, and
    // before the object joins the scene.
    if (creation.drawOnce)
        created->DrawObj(0);
    return ReplaceAndAdd(older.foundEntity, created);
}

// Every test stands before the older object is destroyed, so a null object, a bad name or a
// missing manager leaves it untouched.
CommandResult ReplaceAndAdd(const std::shared_ptr<NObj>& older, const std::shared_ptr<NObj>& created)
{
    if (!created)
        return CommandResult::failure_error_handled;
    if (!CObjHelper::isValidObjNameFormat(created->getName()))
        return CommandResult::failure_error_handled;
    if (!CObjMgr::Exists()) {
        // The condition is known to be false here, so CHECK reports the missing manager; the
        // return covers the case where execution goes on after it.
        CHECK(CObjMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    // The older object goes first, so that two objects do not share the name while the new one is
    // added. It is null when the name is new.
    if (older)
        older->Destroy();
    return CObjMgr::GetInstance().AddToEntities(created) ? CommandResult::success
                                                          : CommandResult::failure_error_handled;
}

// Each component is optional, and one the object lacks is skipped without an error. The same
// placement thus serves any kind of object. The record is taken with GET, where the commands that
// change objects already in the scene use PUSH.
void PlaceCreated(NObj& obj, int32_t cameraRelationship, float x, float y, float layer, bool hidden)
{
    NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
    // The integer is cast back unchecked, so it has to be a CameraRelationship value, such as the
    // one CameraWordAt returns.
    if (auto* renderable = record.TryGetComponent<CRenderable>())
        renderable->_camera_relationship = static_cast<CameraRelationship>(cameraRelationship);
    if (auto* transform = record.TryGetComponent<CTransform>()) {
        transform->SetCreateOriginXY(x, y);
        transform->SetR(layer);
    }
    if (auto* colour = record.TryGetComponent<CColour>())
        colour->SetAlpha(hidden ? 0.0f : 255.0f);
}

// Reads x, y and layer from `first` and the two words after it without checking them, so the
// caller must have tested all three as numbers. They are rounded down, which differs from
// Execute_bg for negative values: -2.5 becomes -3 here and -2 there.
void PlaceFromTokens(NObj& obj, const std::vector<std::wstring>& tokens, int32_t cameraRelationship, size_t first)
{
    const auto floored = [&tokens](size_t i) { return static_cast<float>(std::floor(TokenToDouble(tokens[i]))); };
    PlaceCreated(obj, cameraRelationship, floored(first), floored(first + 1), floored(first + 2),
                 NHelper::checkStringEndsInZero(tokens[0]));
}

// The value is returned whether or not a camera word was found. A caller that wants a wrong word
// reported has to call ReportNoCameraWord as well.
int32_t CameraWordAt(const std::vector<std::wstring>& tokens, size_t index)
{
    return static_cast<int32_t>(
        CRenderable::ParseCameraRelationship(std::span<const std::wstring>(tokens), static_cast<int32_t>(index)).value);
}

// Logs a word that stands where a camera word belongs but is none. It stops nothing, since the
// object is still placed. An index past the end is fine, because the camera word is optional.
void ReportNoCameraWord(const std::vector<std::wstring>& tokens, size_t index)
{
    if (index >= tokens.size())
        return;
    if (CRenderable::ParseCameraRelationship(std::span<const std::wstring>(tokens), static_cast<int32_t>(index))
            .consumed)
        return;
    CLogMgr::Log(CLogMgr::error,
                 fmt::format(L"'{}' (word {}) is no camera word (on_camera, lock_y, lock_xy, 2DView or 3DView); "
                             L"the object is placed without one: {}",
                             tokens[index], index, NHelper::joinWithSpaces(tokens)));
}

// The two results named here mean that the same line runs again. Callers wait for any other result
// before reporting a wrong word, which would otherwise be logged on every run.
bool LineIsDone(CommandResult result)
{
    return result != CommandResult::async_resource_loading && result != CommandResult::rerun_next_frame;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

// Builds the creation for bg and cg, which differ in type and in how they read their numbers. The
// lambdas capture locals by reference; that holds because CreateObject calls them before this
// function returns, so `creation` must not be kept any longer.
CommandResult HandleImageCreate(const std::vector<std::wstring>& tokens, NType type, const std::wstring& name,
                                const std::wstring& imageToken, double x, double y, float layer,
                                int32_t cameraRelationship)
{
    // The name is evaluated once, so the image fetched and the image the sprite is created with
    // are the same.
    const std::wstring image = CVarParserMgr::EvaluateArgument(imageToken);
    const bool hidden = NHelper::checkStringEndsInZero(tokens[0]);
    CmdHandlers::ObjCreation creation;
    creation.type = type;
    creation.name = name;
    creation.images = {image};
    creation.create = [&] { return std::shared_ptr<NObj>(NSprite::Create(type, name, image)); };
    creation.fill = [&](NObj& obj) {
        CmdHandlers::PlaceCreated(obj, cameraRelationship, static_cast<float>(x), static_cast<float>(y), layer,
                                  hidden);
    };
    creation.drawOnce = true;
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_empty(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, 5);
    // There is no image to wait for, so the wrong word can be reported at once, without the
    // LineIsDone test that bg and cg use.
    CmdHandlers::ReportNoCameraWord(tokens, 5);
    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(tokens[2]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(tokens[3]));
    const auto layer = static_cast<float>(CmdHandlers::TokenToDouble(tokens[4]));
    const bool hidden = NHelper::checkStringEndsInZero(tokens[0]);

    CmdHandlers::ObjCreation creation;
    creation.type = NType::empty;
    creation.name = name;
    creation.create = [&] { return std::shared_ptr<NObj>(NEmpty::Create(name)); };
    creation.fill = [&](NObj& obj) { CmdHandlers::PlaceCreated(obj, camera, x, y, layer, hidden); };
    creation.drawOnce = true;
    return CmdHandlers::CreateObject(creation);
}

// Everything after the image is optional. Words that are left out keep the defaults worked out
// first, and the camera word is expected wherever the numbers stop.
CommandResult Execute_bg(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const CoreMath::Vector2i backBuffer = CoreHelper::CoreVars().viewport_size;
    CoreMath::Vector3f origin{0.0f, 0.0f, 0.0f};
    if (Parser* parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser() : nullptr)
        origin = parser->obj_create_origin.getCurVal();
    // The default position is a fraction of the viewport: 1365 wide with an origin of 0.5 gives
    // 682.5, cut to 682. Without a parser the origin is zero, and so is the position.
    double x = std::trunc(static_cast<double>(backBuffer.x()) * origin.x());
    double y = std::trunc(static_cast<double>(backBuffer.y()) * origin.y());
    float layer = 0.0f;

    // x, y and layer only in this order; the first word that is no number ends them.
    size_t at = 3;
    // The tests are nested because each number counts only if the one before it was there. In "bg
    // b a.png 100 on_camera" x is 100, y keeps its default, the layer is 0, and `at` is 4, the
    // camera word.
    if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)})) {
        x = std::trunc(CmdHandlers::TokenToDouble(tokens[at]));
        at = 4;
        if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)})) {
            y = std::trunc(CmdHandlers::TokenToDouble(tokens[at]));
            ++at;
            // The layer has to be whole. In "bg b a.png 10 20 1.5" the last word is not taken,
            // `at` stays 5, and 1.5 is then reported as no camera word.
            if (NHelper::checkArgsAreWholeNumbers(tokens, {static_cast<int>(at)})) {
                layer = static_cast<float>(std::trunc(CmdHandlers::TokenToDouble(tokens[at])));
                ++at;
            }
        }
    }
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, at);
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CommandResult result = HandleImageCreate(tokens, NType::bg, name, tokens[2], x, y, layer, camera);
    // The report waits for the final result, because the line may run several times while its
    // image loads.
    if (CmdHandlers::LineIsDone(result))
        CmdHandlers::ReportNoCameraWord(tokens, at);
    return result;
}

// Unlike bg, the position and the layer are required, so the camera word has the fixed index 6.
// The numbers are not cut to whole ones: an x of 10.5 stays 10.5.
CommandResult Execute_cg(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4, 5}))
        return CommandResult::error_invalid_input;
    const int32_t camera = CmdHandlers::CameraWordAt(tokens, 6);
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const double x = CmdHandlers::TokenToDouble(tokens[3]);
    const double y = CmdHandlers::TokenToDouble(tokens[4]);
    const auto layer = static_cast<float>(CmdHandlers::TokenToDouble(tokens[5]));
    const CommandResult result = HandleImageCreate(tokens, NType::cg, name, tokens[2], x, y, layer, camera);
    if (CmdHandlers::LineIsDone(result))
        CmdHandlers::ReportNoCameraWord(tokens, 6);
    return result;
}

}  // namespace zav::NCommands
