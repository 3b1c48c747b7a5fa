// Script functions that ask about scene objects: names and patterns, positions, rotations, tiles and
// tweens, points carried into the world, image sizes, text boxes and text tables, sound positions,
// animation and state loops. They only read the scene; the one state they change is the index table
// of zeRandomName.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/RenderMgr/SortPoint.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Named, so that the helpers cannot meet another module's in a unity build.
namespace ObjectFuncs {
namespace {

using namespace FuncChecks;

// One text serves both a missing object and a missing component, so the message alone does not
// tell a script writer which it was.
constexpr const wchar_t* kNoObject = L"object does not exist, or does not have needed property";

// For calls whose arguments were well formed but whose object cannot answer; malformed arguments
// go through InvalidInput instead.
std::shared_ptr<Calc::Token> NoObject(Calc::VarParser& parser) { return Failed(parser, kNoObject); }

// Adds no message by itself. A caller that returns it has to report the cause first, as
// zeRandomName does with AddError.
std::shared_ptr<Calc::Token> Undefined() { return std::make_shared<Calc::Token>(Calc::Token::UndefinedToken()); }

// Exactly one argument, a STRING.
bool OneString(const Args& args) { return args.size() == 1 && IsString(*args[0]); }

// A STRING followed by `numbers` numbers, nothing else.
bool StringThenNumbers(const Args& args, size_t numbers)
{
    // The exact count is settled first, so args[0] exists and the loop covers precisely the
    // numbers: with numbers = 3 the call must have four arguments.
    if (args.size() != numbers + 1 || !IsString(*args[0]))
        return false;
    for (size_t i = 1; i < args.size(); ++i)
        if (!args[i]->IsNumber())
            return false;
    return true;
}

// Reads the number without a check; callers must have passed StringThenNumbers for this index
// beforehand.
float ArgFloat(const Args& args, size_t i) { return static_cast<float>(args[i]->number); }

// The component of the named object's current record; null when there is no such object or it has
// no such component.
template <typename T>
T* ComponentOf(const std::shared_ptr<NObj>& obj)
{
    // A null object is accepted, so the result of a failed lookup can be passed straight in and
    // one null test by the caller covers both cases.
    return obj ? obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<T>() : nullptr;
}

template <typename T>
T* NamedComponent(const Calc::Token& name)
{
    // The shared pointer from the lookup ends with this statement. The raw pointer returned does
    // not keep the object alive, so use it within the same call and do not store it.
    return ComponentOf<T>(CObjHelper::getObjWithName(name.GetDebugString()));
}

// A function of one STRING, an object's name: read answers from the object's component; unusable
// arguments and an object without the component fail the function.
template <typename T, typename Read>
std::shared_ptr<Calc::Token> FromNamedComponent(const Args& args, Calc::VarParser& parser, Read read)
{
    // Arguments are judged before the lookup, so a malformed call is reported as invalid input and
    // not as a missing object.
    if (!OneString(args))
        return InvalidInput(parser);
    const T* component = NamedComponent<T>(*args[0]);
    if (!component)
        return NoObject(parser);
    // The reader gets a const reference and must return a finished token; it runs only when the
    // component was found.
    return read(*component);
}

// Any index other than 0 and 1 reads z; the callers here pass 0 to 2.
float Axis(const CoreMath::Vector3f& v, int axis) { return axis == 0 ? v.x() : axis == 1 ? v.y() : v.z(); }

std::shared_ptr<Calc::Token> Vector(const CoreMath::Vector3f& v)
{
    // Scripts receive positions and directions as a list of three FLOAT tokens, in the order x, y,
    // third component.
    auto list = std::make_shared<Calc::ListToken>();
    for (const float value : {v.x(), v.y(), v.z()})
        list->_content.push_back(MakeFloat(value));
    return list;
}

// ---- Names and patterns ----

std::shared_ptr<Calc::Token> process_zeRandomName(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const std::wstring name = CObjHelper::create_random_obj_name(args[0]->GetDebugString());
    // An empty name is how the helper reports failure, so it must not reach the script as a valid
    // STRING.
    if (name.empty()) {
        parser.AddError(L"could not create name");
        return Undefined();
    }
    return MakeString(name);
}

std::shared_ptr<Calc::Token> process_zeExistsObj(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    // No match is a plain false and not an error. The argument is a pattern, unlike the exact name
    // most functions here take, and several matches answer the same as one.
    return MakeBool(!CObjHelper::getObjsWithNameRegex(args[0]->GetDebugString(), true).empty());
}

std::shared_ptr<Calc::Token> process_zeObjInfo(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const std::wstring name = args[0]->GetDebugString();
    // The header precedes each outcome below. Once the argument is accepted, the function returns
    // a STRING even for a missing object, so the text can be printed without handling a failure.
    const std::wstring header = fmt::format(L"object info: '{}'\n", name);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (!obj)
        return MakeString(header + L"__nonexistent_object__");
    pugi::xml_document doc;
    // The manager is tested before its instance is used; a missing manager and a failed save share
    // one message.
    if (!CObjMgr::Exists() || !CObjMgr::GetInstance().SaveObjToDataDFS(*obj, doc))
        return MakeString(header + L"SaveObjToDataDFS failed");
    // pugixml writes the tree as UTF-8 bytes into a narrow stream, indented with tabs. The bytes
    // are then widened for the STRING token.
    std::ostringstream text;
    doc.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return MakeString(header + NHelper::s2ws(text.str()));
}

std::shared_ptr<Calc::Token> process_zeGetNames(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    // The names keep the order in which the search returns the objects. When nothing matches, the
    // script gets an empty list and no error.
    auto list = std::make_shared<Calc::ListToken>();
    for (const auto& obj : CObjHelper::getObjsWithNameRegex(args[0]->GetDebugString(), true))
        list->_content.push_back(MakeString(obj->getName()));
    return list;
}

// The sort point with its layer in internal depth units; the record must hold a transform.
CoreMath::Vector3f SortPointXYZ(NObj& obj)
{
    // The helper's third component is a layer. Scaling it to depth puts all three axes into the
    // form zeGetClosestObjWithName measures with; the raw layer would weigh differently in the
    // distance.
    const CoreMath::Vector3f p = obj_sort_point_xyr(obj.GetAbstractState(NStateGetMethod::GET));
    return {p.x(), p.y(), p.z() * CTransform::get_layer_to_z_multiplier()};
}

std::shared_ptr<Calc::Token> process_zeGetClosestObjWithName(const Args& args, Calc::VarParser& parser)
{
    if (args.size() != 2 || !IsString(*args[0]) || !IsString(*args[1]))
        return InvalidInput(parser);
    // The first argument is an exact name, the second a pattern for the candidates.
    const std::shared_ptr<NObj> from = CObjHelper::getObjWithName(args[0]->GetDebugString());
    if (!from)
        return Failed(parser, fmt::format(L"obj: '{}' does not exist", args[0]->literal));
    // SortPointXYZ needs a transform, so this test has to come before it. The separate messages
    // tell a missing object from one without a transform.
    if (!ComponentOf<CTransform>(from))
        return Failed(parser, fmt::format(L"obj: '{}' does not have transform", args[0]->literal));
    const CoreMath::Vector3f b = SortPointXYZ(*from);

    // Holds no name or one name. It stays empty when no candidate with a transform is found, which
    // is a valid answer and not a failure.
    auto list = std::make_shared<Calc::ListToken>();
    float best = std::numeric_limits<float>::max();
    // The starting object is not left out. If its own name fits the pattern, its distance is 0 and
    // it wins, unless an earlier candidate lies at the same point.
    for (const auto& candidate : CObjHelper::getObjsWithNameRegex(args[1]->GetDebugString(), true)) {
        // A candidate without a transform is skipped quietly, whereas the starting object without
        // one fails the call.
        if (!ComponentOf<CTransform>(candidate))
            continue;
        const CoreMath::Vector3f q = SortPointXYZ(*candidate);
        const double dx = b.x() - q.x();
        const double dy = b.y() - q.y();
        const double dz = b.z() - q.z();
        // The squared distance orders candidates just as the true one does, so no root is taken:
        // an offset of (3, 4, 0) gives 25 and beats (0, 6, 0) with 36.
        const float distance = static_cast<float>(dx * dx + dy * dy + dz * dz);
        // The strict comparison keeps the first of equally near candidates. Clearing the list
        // before the push is what holds it to a single name.
        if (distance < best) {
            list->_content.clear();
            list->_content.push_back(MakeString(candidate->getName()));
            best = distance;
        }
    }
    return list;
}

// ---- Position, rotation, tiles and tweens ----

enum class Centre { xyr, xyz, x, y, r, z };

// The choice is a template argument, so one body serves six script names. The xyr and r forms
// report the layer itself, the xyz and z forms the depth derived from it.
template <Centre What>
std::shared_ptr<Calc::Token> process_zePositionCenter(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(args[0]->GetDebugString());
    // ComponentOf accepts null, so this single test covers a missing object and a missing
    // transform; below it obj can be dereferenced.
    if (!ComponentOf<CTransform>(obj))
        return NoObject(parser);
    const CoreMath::Vector3f p = obj_sort_point_xyr(obj->GetAbstractState(NStateGetMethod::GET));
    const float z = p.z() * CTransform::get_layer_to_z_multiplier();
    switch (What) {
    case Centre::xyr:
        return Vector(p);
    case Centre::xyz:
        return Vector({p.x(), p.y(), z});
    case Centre::x:
        return MakeFloat(p.x());
    case Centre::y:
        return MakeFloat(p.y());
    case Centre::r:
        return MakeFloat(p.z());
    case Centre::z:
        // The last case leaves the switch for the return at the end, so each path of the function
        // ends in a return.
        break;
    }
    return MakeFloat(z);
}

// The first running move on the axis, in list order.
const TweenInfo* FirstMove(const CTweenCtrl& tweens, TweenType world, TweenType local)
{
    // World and local moves rank alike: with a local move listed before a world move on the same
    // axis, the local one is returned.
    for (const TweenInfo& tween : tweens.Tweens())
        if (tween.tweenType == world || tween.tweenType == local)
            return &tween;
    return nullptr;
}

// Where the move ends on its axis, cut to a whole number; the INTEGER 0 without a move.
std::shared_ptr<Calc::Token> MoveEnd(const TweenInfo* tween)
{
    // A script can tell the two outcomes apart by type: INTEGER without a move, FLOAT with one,
    // even when that move ends at 0.
    if (!tween)
        return MakeInteger(0);
    // Cuts towards zero: 12.9 gives 12 and -12.9 gives -12. front() needs at least one value,
    // which the size check in process_zePositionDelta ensures.
    return MakeFloat(std::trunc(tween->destVals.front()));
}

// The end of the running move on one axis, in the world or the object's own frame.
template <TweenType World, TweenType Local>
std::shared_ptr<Calc::Token> process_zePositionDelta(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const CTweenCtrl* tweens = NamedComponent<CTweenCtrl>(*args[0]);
    if (!tweens)
        return NoObject(parser);
    // The failed check names this function, so it stays out of a shared reader.
    const TweenInfo* tween = FirstMove(*tweens, World, Local);
    // A move must carry exactly one destination, because MoveEnd reads the first without looking.
    // An absent move is let through, since MoveEnd answers it with 0.
    if (tween && tween->destVals.size() != 1) {
        CHECK_FAILED("tween.destVals.size() == 1");
        return Undefined();
    }
    // No current position is subtracted, whatever the script name suggests: a move whose
    // destination is 120.7 answers 120, wherever the object is at the moment.
    return MoveEnd(tween);
}

template <int Index>
std::shared_ptr<Calc::Token> process_zeRotation(const Args& args, Calc::VarParser& parser)
{
    // Index goes to Axis: 0 is x, 1 is y and 2 is z. The angle is returned in the unit the
    // transform holds; nothing is converted.
    return FromNamedComponent<CTransform>(
        args, parser, [](const CTransform& transform) { return MakeFloat(Axis(transform.GetRotation(), Index)); });
}

template <bool Column>
std::shared_ptr<Calc::Token> process_zeTile(const Args& args, Calc::VarParser& parser)
{
    return FromNamedComponent<CTileConfiguration>(args, parser, [](const CTileConfiguration& tile) {
        // Column picks x of the tile position, otherwise the answer is y; both are INTEGER.
        return MakeInteger(Column ? tile.GetCurrentTile().x() : tile.GetCurrentTile().y());
    });
}

// The speed the first running speed tween of the type reaches; 0 without one, or for one that names
// no speed.
template <TweenType Type>
std::shared_ptr<Calc::Token> process_zeSpeed(const Args& args, Calc::VarParser& parser)
{
    return FromNamedComponent<CTweenCtrl>(args, parser, [](const CTweenCtrl& tweens) {
        const std::optional<TweenInfo> tween = tweens.GetTweenOfType(Type);
        // An empty value list counts as no speed here, while zePositionDelta treats it as a failed
        // check. Values after the first are ignored, and all outcomes that reach this reader are
        // FLOAT.
        if (!tween || tween->destVals.empty())
            return MakeFloat(0.0);
        return MakeFloat(tween->destVals.front());
    });
}

// ---- Points and directions into the world ----

enum class Carry { point, vector, vectorExtra };

template <Carry What>
std::shared_ptr<Calc::Token> process_zeObjTransform(const Args& args, Calc::VarParser& parser)
{
    // The name is followed by three numbers, or by six when an extra rotation is given: name, rx,
    // ry, rz, x, y, z.
    constexpr size_t numbers = What == Carry::vectorExtra ? 6 : 3;
    if (!StringThenNumbers(args, numbers))
        return InvalidInput(parser);
    CTransform* transform = NamedComponent<CTransform>(*args[0]);
    if (!transform)
        return NoObject(parser);
    // The extra rotation comes before the direction.
    const size_t v = numbers - 2;
    // v is the index of the first component of the value. With three numbers it is 3 - 2 = 1, so
    // arguments 1 to 3 are read; with six it is 6 - 2 = 4, so 4 to 6 are read. Index 0 is the
    // name.
    const CoreMath::Vector3f value{ArgFloat(args, v), ArgFloat(args, v + 1), ArgFloat(args, v + 2)};
    switch (What) {
    case Carry::point:
        // A point goes through the transform's full point conversion, while the two direction
        // forms use the rotation call instead.
        return Vector(transform->LocalToWorldPoint(value));
    case Carry::vector:
        // The zero vector stands in the place of the extra rotation, so this form equals the extra
        // form called with 0, 0, 0.
        return Vector(transform->RotatedPointToWorld(value, {0.0f, 0.0f, 0.0f}));
    case Carry::vectorExtra:
        break;
    }
    return Vector(transform->RotatedPointToWorld(value, {ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3)}));
}

// ---- Images, text boxes and text tables ----

template <bool Width>
std::shared_ptr<Calc::Token> process_zeTexture(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    // The script's name is resolved under Images/ before the lookup, and the resolved path is also
    // what the error message shows.
    const NFilepath path = EvalZavPath(L"Images/", args[0]->GetDebugString());
    std::shared_ptr<Texture> texture;
    // Without a texture manager the pointer stays null, so that case is reported with the same
    // message as a missing image.
    if (CTextureMgr::Exists())
        texture = CTextureMgr::GetInstance().GetResource(path, StreamLifetime::temporary);
    if (!texture)
        return Failed(parser, fmt::format(L"texture does not exist: '{}'", path.GetFilepathFromTop()));
    const CoreMath::Vector2i size = texture->getSize();
    return MakeInteger(Width ? size.x() : size.y());
}

std::shared_ptr<Calc::Token> process_zeTextboxInUse(const Args& args, Calc::VarParser& parser)
{
    // Takes no arguments; even a single one is refused.
    if (!args.empty())
        return InvalidInput(parser);
    // Before the system variables exist the answer is an empty STRING, so scripts need not handle
    // a failure here.
    return MakeString(CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().curUseTextareaName() : std::wstring());
}

// The text box of that name (a {{ }} in it evaluated); null when there is none, or the name belongs
// to an object of another kind (logged).
const sTextbox* NamedTextbox(const Calc::Token& name)
{
    // The search is limited to these two object types.
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(name.GetDebugString(), {NType::text, NType::textbox}, true);
    // Both parts of the result are needed: the search must have been valid and must have found an
    // object.
    if (!found.is_valid_search || !found.foundEntity)
        return nullptr;
    // The cast gives null when the record is no sTextbox, which callers treat like a missing
    // object. As in NamedComponent, the pointer does not own the record and is for immediate use.
    return dynamic_cast<const sTextbox*>(&found.foundEntity->GetAbstractState(NStateGetMethod::GET));
}

std::shared_ptr<Calc::Token> process_zeText(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const sTextbox* box = NamedTextbox(*args[0]);
    if (!box)
        return NoObject(parser);
    // A copy is taken because the line breaks are erased from it; the box keeps its own text.
    // Nothing replaces a break, so lines "ab" and "cd" come back as "abcd".
    std::wstring text = box->getString();
    std::erase(text, L'\n');
    return MakeString(text);
}

template <bool Width>
std::shared_ptr<Calc::Token> process_zeTextBounds(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const sTextbox* box = NamedTextbox(*args[0]);
    if (!box)
        return NoObject(parser);
    const CoreMath::Rect<float>& bounds = box->getTextTightBounds();
    // Width and height come from the same tight bounds, so zeTextBoundsW and zeTextBoundsH
    // describe one rectangle as long as the text is unchanged between the calls.
    return MakeFloat(Width ? bounds.width() : bounds.height());
}

std::shared_ptr<Calc::Token> process_zeTextTableLine(const Args& args, Calc::VarParser& parser)
{
    // The line number must be an INTEGER token. A FLOAT is refused even when its value is whole,
    // which is stricter than the IsNumber test used elsewhere.
    if (args.size() != 2 || !IsString(*args[0]) || args[1]->type != TokenType::INTEGER)
        return InvalidInput(parser);
    // Groups in the table name are evaluated before the path is built, so a script can choose the
    // table through a variable.
    const std::wstring table = CVarParserMgr::EvaluateBrackets_IfExists(args[0]->GetDebugString());
    std::optional<std::wstring> line;
    if (CCSVMgr::Exists())
        line = CCSVMgr::GetInstance().get_line(EvalZavPath(L"Scripts/", table), ToInt32(*args[1]), true);
    // A missing table manager and a line that was not found both leave the optional empty and end
    // as invalid input.
    if (!line)
        return InvalidInput(parser);
    return MakeString(*line);
}

// ---- Media, animation and state ----

std::shared_ptr<Calc::Token> process_zeMediaOffset(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    // Two pointers are needed: the component of the object and the player inside it. Either one
    // missing is answered with the shared message.
    const CSoundPlayer* sound = NamedComponent<CSoundPlayer>(*args[0]);
    // A music whose file never loaded has no player to ask.
    if (!sound || !sound->GetPlayer())
        return NoObject(parser);
    // The position is in milliseconds and is returned as a FLOAT.
    return MakeFloat(sound->GetPlayer()->GetPlaybackMs());
}

std::shared_ptr<Calc::Token> process_zeAnimationIsPlaying(const Args& args, Calc::VarParser& parser)
{
    return FromNamedComponent<CSpriteAnimationCtrl>(args, parser, [](const CSpriteAnimationCtrl& animation) {
        // Reports the component's play flag as it stands; the current frame is not looked at.
        return MakeBool(animation.GetData().play_animation);
    });
}

// The first direct child that is a state loop, whatever its run state.
NStateLoop* StateLoopChild(NObj& obj)
{
    // Children are reached through the node component, so an object without one has no state loop
    // by definition.
    const CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return nullptr;
    // Only direct children count, not grandchildren. Null entries are skipped, and the first child
    // of the right type decides the result.
    for (const auto& child : node->GetChildren())
        if (child && child->getNType() == NType::state_loop)
            return dynamic_cast<NStateLoop*>(child.get());
    return nullptr;
}

std::shared_ptr<Calc::Token> process_zeState(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(args[0]->GetDebugString());
    // StateLoopChild takes a reference, so the object has to be known to exist before the call.
    if (!obj)
        return NoObject(parser);
    NStateLoop* loop = StateLoopChild(*obj);
    // A missing loop gets its own message, distinct from the one for a missing object.
    if (!loop)
        return Failed(parser, fmt::format(L"obj: '{}' does not have a stateLoop child", args[0]->literal));
    return MakeString(loop->GetStateName());
}

std::shared_ptr<Calc::Token> process_zeHasState(const Args& args, Calc::VarParser& parser)
{
    if (!OneString(args))
        return InvalidInput(parser);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(args[0]->GetDebugString());
    if (!obj)
        return NoObject(parser);
    // Here a missing loop is a valid false, while a missing object still fails. A script can
    // therefore ask zeHasState before zeState to avoid the error for an object without a loop.
    return MakeBool(StateLoopChild(*obj) != nullptr);
}

}  // namespace
}  // namespace ObjectFuncs

// Names that share a template differ only in its argument, so a mismatch between name and argument
// compiles without complaint and gives scripts the wrong axis or size.
void CVarParserMgr::InitFuncs_Object()
{
    using namespace ObjectFuncs;
    RegisterFunction(L"zeRandomName", &process_zeRandomName);
    RegisterFunction(L"zeExistsObj", &process_zeExistsObj);
    RegisterFunction(L"zeObjInfo", &process_zeObjInfo);
    RegisterFunction(L"zePositionCenter", &process_zePositionCenter<Centre::xyr>);
    RegisterFunction(L"zePositionCenterXYZ", &process_zePositionCenter<Centre::xyz>);
    RegisterFunction(L"zePositionCenterX", &process_zePositionCenter<Centre::x>);
    RegisterFunction(L"zePositionCenterY", &process_zePositionCenter<Centre::y>);
    RegisterFunction(L"zePositionCenterR", &process_zePositionCenter<Centre::r>);
    RegisterFunction(L"zePositionCenterZ", &process_zePositionCenter<Centre::z>);
    // Each axis names its world and its local tween type, so scripts see a move of either kind
    // through one function.
    RegisterFunction(L"zePositionDeltaX", &process_zePositionDelta<TweenType::MoveX, TweenType::LocalMoveX>);
    RegisterFunction(L"zePositionDeltaY", &process_zePositionDelta<TweenType::MoveY, TweenType::LocalMoveY>);
    RegisterFunction(L"zeRotationX", &process_zeRotation<0>);
    RegisterFunction(L"zeRotationY", &process_zeRotation<1>);
    RegisterFunction(L"zeRotationZ", &process_zeRotation<2>);
    // true stands for the column, which is x; the row, y, is false. For the texture and text bound
    // functions below, true means the width.
    RegisterFunction(L"zeTileX", &process_zeTile<true>);
    RegisterFunction(L"zeTileY", &process_zeTile<false>);
    RegisterFunction(L"zeSpeedX", &process_zeSpeed<TweenType::SpeedX>);
    RegisterFunction(L"zeSpeedY", &process_zeSpeed<TweenType::SpeedY>);
    RegisterFunction(L"zeSpeedZ", &process_zeSpeed<TweenType::SpeedZ>);
    RegisterFunction(L"zeObjTransformPoint", &process_zeObjTransform<Carry::point>);
    RegisterFunction(L"zeObjTransformVector", &process_zeObjTransform<Carry::vector>);
    RegisterFunction(L"zeObjTransformVector_ExtraRotation", &process_zeObjTransform<Carry::vectorExtra>);
    RegisterFunction(L"zeTextureW", &process_zeTexture<true>);
    RegisterFunction(L"zeTextureH", &process_zeTexture<false>);
    RegisterFunction(L"zeTextboxInUse", &process_zeTextboxInUse);
    RegisterFunction(L"zeText", &process_zeText);
    RegisterFunction(L"zeTextTableLine", &process_zeTextTableLine);
    RegisterFunction(L"zeTextBoundsW", &process_zeTextBounds<true>);
    RegisterFunction(L"zeTextBoundsH", &process_zeTextBounds<false>);
    RegisterFunction(L"zeMediaOffset", &process_zeMediaOffset);
    RegisterFunction(L"zeAnimationIsPlaying", &process_zeAnimationIsPlaying);
    RegisterFunction(L"zeState", &process_zeState);
    RegisterFunction(L"zeHasState", &process_zeHasState);
    RegisterFunction(L"zeGetNames", &process_zeGetNames);
    RegisterFunction(L"zeGetClosestObjWithName", &process_zeGetClosestObjWithName);
}

}  // namespace zav
