/*
 * Turns skeleton JSON text into a SkeletonData, checking each value as it is read. The text passes
 * limits on size and nesting, is parsed into a tree, and a Reader walks that tree once in a fixed
 * order: bones, slots, constraints, skins, events, animations. Later parts name earlier ones, so
 * the order decides what can be looked up. The first failure stores a message and stops the whole
 * read, and the caller gets a null pointer with the reason in _error. Timeline kinds that are not
 * known are skipped and reported in one warning.
 */
#include "Platform/Spine/SkeletonJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Platform/Console.h"
#include "Platform/JsonNesting.h"
#include "Platform/OrderedJsonParser.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Utf8.h"

namespace zav::Spine {

namespace {

// Objects keep the file's order of keys: timelines apply in it, and a physics key for all
// constraints overrides a named one before it (and gives way to one after it).
using Json = nlohmann::ordered_json;

// One pass over the document. Every reader returns false after setting `error`.
class Reader {
public:
    // Both are borrowed: the atlas as a plain pointer, the data by reference and filled in place.
    // A failed read leaves that data half filled, so the caller has to drop it, as
    // readSkeletonData does.
    Reader(const Atlas* atlas, SkeletonData& data) : _atlas(atlas), _data(data) {}

    // Set by fail(). It means something after read() has returned false, and readSlots also reads
    // it back to add to a message.
    std::string error;
    // Names this runtime does not know, each noted once; past a thousand only counted, so a file
    // of made-up names costs no more than reading them.
    std::set<std::string> skipped;
    // Counts sightings rather than names: once `skipped` is full, a name that is not in it adds
    // one each time it comes up.
    std::size_t skippedUnnoted = 0;

    void skip(std::string name)
    {
        // The limit is tested before the insert, so the set never holds more than 1000 names. A
        // name already in a full set adds nothing to the count.
        if (skipped.size() < 1000)
            skipped.insert(std::move(name));
        else if (skipped.count(name) == 0)
            ++skippedUnnoted;
    }

    // Runs the readers as one && chain, so the first false ends the read and its message stays in
    // `error`.
    bool read(const Json& root)
    {
        if (!root.is_object())
            return fail("the document is not an object");
        // The order matters. Slots look up bones, constraints look up bones and slots, and skins
        // look up slots and the constraint tables that indexConstraints builds. The comma
        // expressions build a name table just after its list is complete: _skins before linkMeshes
        // and the attachment timelines need it, _events before the event keys do. Animations come
        // last because their keys hold pointers into the skins and events, which must not grow any
        // more by then.
        return readHeader(root) && readBones(root) && readSlots(root) && readIk(root) && readTransforms(root) &&
               readPaths(root) && readPhysics(root) && indexConstraints() && readSkins(root) &&
               (_skins = NamesOf(_data.skins), linkMeshes()) && checkSetupAttachments() && readEvents(root) &&
               (_events = NamesOf(_data.events), readAnimations(root));
    }

private:
    // Gives false so that a reader can write `return fail(...)`, or `check || fail(...)` where the
    // message is wanted only if the check does not hold.
    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    // A member named after a bone, slot or skin: the name must be one (index >= 0) and the member
    // an object.
    bool namedObject(const std::string& where, const char* what, const std::string& name, int index, const Json& value)
    {
        // The index is tested first, so a wrong name is reported as such even if its value is no
        // object either.
        if (index < 0)
            return fail(where + ": " + what + " " + name + " does not exist");
        return value.is_object() || fail(where + ": " + what + " " + name + " is not an object");
    }

    // An optional member of an expected kind; a present one of another kind fails.
    const Json* member(const Json& object, const char* key, Json::value_t kind, const std::string& where)
    {
        // There are three outcomes: null for a member that is absent, the address of Wrong() for
        // one of another kind (with `error` already set), or the member itself. A caller has to
        // ask IsWrong() before it takes null to mean "use the default". A JSON null counts as
        // present, so it fails here.
        const auto found = object.find(key);
        if (found == object.end())
            return nullptr;
        // number_float stands for a number of any sort. The parser gives 5 an integer type and 5.5
        // a float type, so comparing types would turn down "x": 5.
        const bool fits = kind == Json::value_t::number_float ? found->is_number() : found->type() == kind;
        if (!fits) {
            fail(where + ": " + key + " is not " + KindName(kind));
            return &Wrong();
        }
        return &*found;
    }

    // A marker recognised by its address, never by its content. Being a function's static, it is
    // one object for the whole program, which is what makes the comparison in IsWrong() work.
    static const Json& Wrong()
    {
        static const Json wrong = Json::value_t::discarded;
        return wrong;
    }
    static bool IsWrong(const Json* value) { return value == &Wrong(); }

    // Words for member()'s message, put after "is not". Booleans have no case of their own and
    // take the default text.
    static const char* KindName(Json::value_t kind)
    {
        switch (kind) {
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "of the right kind";
        }
    }

    // Reads an optional number, or gives the fallback when it is absent. Integers are taken as
    // well and turned into float.
    bool number(const Json& object, const char* key, float fallback, float& out, const std::string& where)
    {
        const Json* value = member(object, key, Json::value_t::number_float, where);
        if (IsWrong(value))
            return false;
        out = value ? value->get<float>() : fallback;
        // Tested after the conversion to float: 1e300 is a fine double but has no finite float.
        // Readers further on can then count on finite values.
        if (!std::isfinite(out))
            return fail(where + ": " + key + " is not a finite number");
        return true;
    }

    // An absent optional text leaves `out` as it was. Callers use this by loading the default
    // first: readAttachment puts the entry's key in before it asks for "name".
    bool text(const Json& object, const char* key, std::string& out, const std::string& where, bool required)
    {
        const Json* value = member(object, key, Json::value_t::string, where);
        if (IsWrong(value))
            return false;
        if (!value) {
            if (required)
                return fail(where + ": " + key + " is missing");
            return true;
        }
        out = value->get<std::string>();
        return true;
    }

    // Reads six or eight hex digits into channels from 0 to 1. A missing or empty text leaves
    // `out` alone, so the colour's own default stands unless the caller has put in another.
    bool color(const Json& object, const char* key, Color& out, const std::string& where)
    {
        std::string hex;
        if (!text(object, key, hex, where, false))
            return false;
        if (hex.empty())
            return true;
        // Alpha starts at 1 because six digits fill only the first three channels. "ff8000" gives
        // 1, 128/255 = 0.502, 0, and alpha stays 1.
        float channels[4] = {1, 1, 1, 1};
        if (hex.size() != 8 && hex.size() != 6)
            return fail(where + ": " + key + " is not RRGGBBAA");
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            unsigned byte = 0;
            const char* start = hex.data() + i * 2;
            const auto [end, ec] = std::from_chars(start, start + 2, byte, 16);
            // from_chars stops at the first character that is no hex digit and still reports
            // success if it read one before it. For "1g" it ends after the "1", so the end has to
            // be compared too.
            if (ec != std::errc() || end != start + 2)
                return fail(where + ": " + key + " is not RRGGBBAA");
            channels[i] = static_cast<float>(byte) / 255.0f;
        }
        out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }

    // An array member checked against the item limit; a missing one reads as empty.
    bool list(const Json& object, const char* key, const Json*& out, const std::string& what)
    {
        // `out` is null for a missing list, which callers treat as nothing to do. The size is
        // checked before anyone walks the items.
        out = member(object, key, Json::value_t::array, "skeleton");
        if (IsWrong(out))
            return false;
        if (out && out->size() > kMaxItems)
            return fail("more than " + std::to_string(kMaxItems) + " " + what);
        return true;
    }

    // Each item of the optional top-level list `key` (at most kMaxItems "<item>s"), which must be an
    // object with a name: fill(json, name, where), where is "<prefix> <name>".
    template <typename Fill>
    bool eachListed(const Json& root, const char* key, const std::string& item, const std::string& prefix, Fill fill)
    {
        // The name is read here because the later messages are built on it. An item without one
        // can only be reported by its kind, such as "bone: name is missing".
        const Json* items = nullptr;
        if (!list(root, key, items, item + "s"))
            return false;
        if (!items)
            return true;
        for (const Json& json : *items) {
            if (!json.is_object())
                return fail("a " + item + " is not an object");
            std::string name;
            // One false from `fill` ends the whole list. Whatever it has already added to the data
            // stays there, which is harmless only because a failed read is thrown away.
            if (!text(json, "name", name, item, true) || !fill(json, name, prefix + " " + name))
                return false;
        }
        return true;
    }

    // Each entry of the optional top-level object `key` (at most kMaxItems), which must be an
    // object: fill(name, json, where), where is "<item> <name>".
    template <typename Fill>
    bool eachEntry(const Json& root, const char* key, const char* item, Fill fill)
    {
        // Here the names are the keys of the object, so unlike in eachListed there is no "name"
        // member to read. Entries come in the order of the file.
        const Json* entries = member(root, key, Json::value_t::object, "skeleton");
        if (IsWrong(entries))
            return false;
        if (!entries)
            return true;
        if (entries->size() > kMaxItems)
            return fail("more than " + std::to_string(kMaxItems) + " " + key);
        for (const auto& [name, json] : entries->items()) {
            const std::string where = item + (" " + name);
            if (!json.is_object())
                return fail(where + " is not an object");
            if (!fill(name, json, where))
                return false;
        }
        return true;
    }

    // Takes JSON true or false and nothing else: a 1 or the text "true" fails in member().
    bool flag(const Json& object, const char* key, bool fallback, bool& out, const std::string& where)
    {
        const Json* value = member(object, key, Json::value_t::boolean, where);
        if (IsWrong(value))
            return false;
        out = value ? value->get<bool>() : fallback;
        return true;
    }

    // Goes through number(), so the value is a float on the way. 3.0 passes as 3, while 2.5 fails.
    bool integer(const Json& object, const char* key, int fallback, int& out, const std::string& where)
    {
        float value = 0;
        if (!number(object, key, static_cast<float>(fallback), value, where))
            return false;
        // The range keeps the cast below within what an int can hold, since casting a float
        // outside it is undefined. The range check therefore has to come before the cast.
        if (value != std::floor(value) || value < -1e9f || value > 1e9f)
            return fail(where + ": " + key + " is not a whole number");
        out = static_cast<int>(value);
        return true;
    }

    // One of the names, as its index; a missing member gives the fallback.
    bool choice(const Json& object, const char* key, std::initializer_list<const char*> names, int& out,
                const std::string& where)
    {
        // A missing or empty text leaves `out` untouched, so the caller sets the fallback
        // beforehand. readPaths starts `position` at 1, for instance, which makes "percent" the
        // default.
        std::string value;
        if (!text(object, key, value, where, false))
            return false;
        if (value.empty())
            return true;
        int i = 0;
        for (const char* name : names) {
            if (value == name) {
                // The result is the place in `names`, and callers cast it to an enum or switch on
                // it. Reordering a list of names changes what files mean unless the enum or the
                // switch changes with it.
                out = i;
                return true;
            }
            ++i;
        }
        return fail(where + ": " + key + " " + value + " is not known");
    }

    // Reads the file's general values, each of them optional. It also creates the default skin,
    // which later readers count on.
    bool readHeader(const Json& root)
    {
        const Json* header = member(root, "skeleton", Json::value_t::object, "skeleton");
        if (IsWrong(header))
            return false;
        // Done before the test for a header, so that skin 0 exists for a file without one.
        // readSlots sizes its attachments through front(), and readSkins writes into index 0 for a
        // skin called "default".
        _data.skins.push_back({"default", {}, {}, {}});
        if (!header)
            return true;
        const std::string where = "skeleton";
        std::string version;
        if (!text(*header, "hash", _data.hash, where, false) || !text(*header, "spine", version, where, false) ||
            !number(*header, "x", 0, _data.x, where) || !number(*header, "y", 0, _data.y, where) ||
            !number(*header, "width", 0, _data.width, where) || !number(*header, "height", 0, _data.height, where) ||
            !number(*header, "referenceScale", 100, _data.referenceScale, where) ||
            !number(*header, "fps", 30, _data.fps, where) || !text(*header, "images", _data.images, where, false) ||
            !text(*header, "audio", _data.audio, where, false))
            return false;
        _data.version = version;
        return true;
    }

    // Appends the bones in the order of the file, which puts a parent at a lower index than its
    // children. The table _bones grows along with the list, so boneIndex() sees just the bones
    // read so far.
    bool readBones(const Json& root)
    {
        return eachListed(root, "bones", "bone", "bone", [&](const Json& bone, std::string name,
                                                             const std::string& where) {
            BoneData data;
            data.name = std::move(name);
            std::string parent;
            // Presence is what counts, not content. An empty parent text is still looked up as a
            // name, and does not turn the bone into a root.
            const bool has_parent = bone.contains("parent");
            if (!text(bone, "parent", parent, where, false))
                return false;
            if (has_parent) {
                // Only bones already read can be parents: no cycle and no bone of its own.
                data.parent = boneIndex(parent);
                if (data.parent < 0)
                    return fail(where + ": parent " + parent + " is not a bone listed before it");
            } else if (!_data.bones.empty()) {
                // Reached by any bone after the first that has no "parent" member, so a skeleton
                // has one root, at index 0.
                return fail(where + " has no parent; only the first bone may have none");
            }
            int inherit = 0;
            // The inherit mode may be under "inherit" or under "transform". The first is used if
            // it is there, otherwise the second, and with neither the mode stays at 0, the first
            // name of kInherits.
            if (!number(bone, "length", 0, data.length, where) || !number(bone, "x", 0, data.x, where) ||
                !number(bone, "y", 0, data.y, where) || !number(bone, "rotation", 0, data.rotation, where) ||
                !number(bone, "scaleX", 1, data.scaleX, where) || !number(bone, "scaleY", 1, data.scaleY, where) ||
                !number(bone, "shearX", 0, data.shearX, where) || !number(bone, "shearY", 0, data.shearY, where) ||
                !choice(bone, bone.contains("inherit") ? "inherit" : "transform", kInherits, inherit, where) ||
                !flag(bone, "skin", false, data.skinRequired, where))
                return false;
            data.inherit = static_cast<Inherit>(inherit);
            // The list's size is the index this bone is about to get, so this has to come before
            // push_back, and before `data` and its name are moved away. A second bone of the same
            // name is still appended, but lookups go on finding the first.
            _bones.emplace(data.name, static_cast<int>(_data.bones.size()));
            _data.bones.push_back(std::move(data));
            return true;
        });
    }

    // The place of a name here is cast to Inherit for a bone and stored as intValue in an inherit
    // key, so the order has to match that enum.
    static constexpr std::initializer_list<const char*> kInherits = {
        "normal", "onlyTranslation", "noRotationOrReflection", "noScale", "noScaleOrReflection"};

    // Runs after readBones, since each slot names its bone. The order of the list gives the slot
    // indices used by skins, draw orders and timelines.
    bool readSlots(const Json& root)
    {
        const bool read = eachListed(root, "slots", "slot", "slot", [&](const Json& slot, std::string name,
                                                                        const std::string& where) {
            SlotData data;
            data.name = std::move(name);
            std::string bone;
            if (!text(slot, "bone", bone, where, true))
                return false;
            data.bone = boneIndex(bone);
            if (data.bone < 0)
                return fail(where + ": bone " + bone + " does not exist");
            if (!color(slot, "color", data.color, where))
                return false;
            // The member's presence turns the dark colour on. Its alpha is set to 1 after color()
            // has run, because an eight-digit text would otherwise bring its own.
            if (slot.contains("dark")) {
                data.hasDark = true;
                if (!color(slot, "dark", data.dark, where))
                    return false;
                data.dark.a = 1;
            }
            const auto attachment = slot.find("attachment");
            // A null attachment means the same as a missing one, so member() cannot be used: it
            // fails on null. The name is only stored here, and checkSetupAttachments looks at it
            // once the skins are read.
            if (attachment != slot.end() && !attachment->is_null()) {
                if (!attachment->is_string())
                    return fail(where + ": attachment is not a text");
                data.attachment = attachment->get<std::string>();
            }
            int blend = 0;
            // choice() has already set `error`; this puts the accepted names after it.
            if (!choice(slot, "blend", {"normal", "additive", "multiply", "screen"}, blend, where))
                return fail(error + " (not normal, additive, multiply or screen)");
            data.blendMode = static_cast<BlendMode>(blend);
            _slots.emplace(data.name, static_cast<int>(_data.slots.size()));
            _data.slots.push_back(std::move(data));
            return true;
        });
        if (!read)
            return false;
        // The default skin gets one place per slot, as readAttachment indexes by slot without
        // growing the list. It waits until the number of slots is final, and happens for a file
        // without slots too.
        _data.skins.front().attachments.resize(_data.slots.size());
        return true;
    }

    // The constrained bones, each one existing.
    bool constrainedBones(const Json& json, std::vector<int>& out, const std::string& where)
    {
        // Missing or empty bones fail here. readSkins, where bones are optional, therefore asks
        // whether there are any before it calls this.
        const Json* bones = member(json, "bones", Json::value_t::array, where);
        if (IsWrong(bones))
            return false;
        if (!bones || bones->empty())
            return fail(where + ": bones are missing");
        if (bones->size() > kMaxItems)
            return fail(where + ": more than " + std::to_string(kMaxItems) + " bones");
        for (const Json& bone : *bones) {
            // is_string() has to be tested before get<std::string>(), which throws on other kinds;
            // nothing around read() catches that. A value that is no text is shown in the message
            // as JSON, by dump().
            if (!bone.is_string() || boneIndex(bone.get<std::string>()) < 0)
                return fail(where + ": bone " + (bone.is_string() ? bone.get<std::string>() : bone.dump()) +
                            " does not exist");
            // Indices are added to what `out` already holds, in the order of the file. readIk
            // depends on that order, taking the first as parent and the second as child.
            out.push_back(boneIndex(bone.get<std::string>()));
        }
        return true;
    }

    // For a member that has to be there and name one bone, such as an ik target. A missing name
    // and an unknown one give different messages.
    bool namedBone(const Json& json, const char* key, int& out, const std::string& where)
    {
        std::string name;
        if (!text(json, key, name, where, true))
            return false;
        out = boneIndex(name);
        if (out < 0)
            return fail(where + ": " + key + " " + name + " does not exist");
        return true;
    }

    // The list of a constraint kind; each item an object with a name, order and skin flag.
    template <typename Data, typename Fill>
    bool readConstraints(const Json& root, const char* key, const char* what, std::vector<Data>& out, Fill fill)
    {
        // `item` is used for messages about an entry without a usable name ("ik constraint: name
        // is missing"), and `what` before the name in those that follow ("ik arm: ...").
        const std::string item = std::string(what).append(" constraint");
        return eachListed(root, key, item, what,
                          [&](const Json& json, std::string name, const std::string& where) {
                              Data data;
                              data.name = std::move(name);
                              // The shared members are read before `fill`, which adds those of its
                              // own kind. The constraint joins the list only if all of it has been
                              // read.
                              if (!integer(json, "order", 0, data.order, where) ||
                                  !flag(json, "skin", false, data.skinRequired, where) || !fill(json, data, where))
                                  return false;
                              out.push_back(std::move(data));
                              return true;
                          });
    }

    // Reads constraints that bend one or two bones towards a target bone. constrainedBones() has
    // made sure of at least one bone, so only the upper limit is left to check.
    bool readIk(const Json& root)
    {
        return readConstraints(root, "ik", "ik", _data.ikConstraints, [&](const Json& json, IkConstraintData& d,
                                                                          const std::string& where) {
            bool bendPositive = true;
            if (!constrainedBones(json, d.bones, where) || !namedBone(json, "target", d.target, where) ||
                !number(json, "mix", 1, d.mix, where) || !number(json, "softness", 0, d.softness, where) ||
                !flag(json, "bendPositive", true, bendPositive, where) ||
                !flag(json, "compress", false, d.compress, where) || !flag(json, "stretch", false, d.stretch, where) ||
                !flag(json, "uniform", false, d.uniform, where))
                return false;
            // Kept as a sign, 1 or -1. The ik keys in readConstraintTimelines turn the same flag
            // into the same two values.
            d.bendDirection = bendPositive ? 1 : -1;
            if (d.bones.size() > 2)
                return fail(where + ": more than two bones");
            // Two bones must be parent and direct child, in that order. With bones 4 and 5 listed,
            // bone 5 must have 4 as its parent; a grandchild, or the same pair swapped, fails.
            if (d.bones.size() == 2 && _data.bones[static_cast<std::size_t>(d.bones[1])].parent != d.bones[0])
                return fail(where + ": its second bone is not the child of its first");
            return true;
        });
    }

    // Reads the offsets, which default to 0, and the mixes, which default to 1 except for two that
    // follow another one.
    bool readTransforms(const Json& root)
    {
        return readConstraints(root, "transform", "transform", _data.transformConstraints,
                               [&](const Json& json, TransformConstraintData& d, const std::string& where) {
                                   // The chain runs from left to right, and mixY takes the mixX
                                   // just read as its fallback, as mixScaleY does with mixScaleX.
                                   // With "mixX": 0.5 and no "mixY" both are 0.5. Moving mixY
                                   // ahead of mixX would make it fall back to a value not read
                                   // yet.
                                   return constrainedBones(json, d.bones, where) &&
                                          namedBone(json, "target", d.target, where) &&
                                          number(json, "rotation", 0, d.offsetRotation, where) &&
                                          number(json, "x", 0, d.offsetX, where) && number(json, "y", 0, d.offsetY, where) &&
                                          number(json, "scaleX", 0, d.offsetScaleX, where) &&
                                          number(json, "scaleY", 0, d.offsetScaleY, where) &&
                                          number(json, "shearY", 0, d.offsetShearY, where) &&
                                          number(json, "mixRotate", 1, d.mixRotate, where) &&
                                          number(json, "mixX", 1, d.mixX, where) &&
                                          number(json, "mixY", d.mixX, d.mixY, where) &&
                                          number(json, "mixScaleX", 1, d.mixScaleX, where) &&
                                          number(json, "mixScaleY", d.mixScaleX, d.mixScaleY, where) &&
                                          number(json, "mixShearY", 1, d.mixShearY, where) &&
                                          flag(json, "local", false, d.local, where) &&
                                          flag(json, "relative", false, d.relative, where);
                               });
    }

    // Unlike the ik and transform kinds, the target here is a slot rather than a bone, so it is
    // read as a text and looked up with slotIndex().
    bool readPaths(const Json& root)
    {
        return readConstraints(root, "path", "path", _data.pathConstraints, [&](const Json& json, PathConstraintData& d,
                                                                                const std::string& where) {
            std::string slot;
            // These are the defaults that choice() leaves in place for missing members: "percent"
            // for the position, "length" for the spacing, "tangent" for the rotation.
            int position = 1, spacing = 0, rotate = 0;
            if (!constrainedBones(json, d.bones, where) || !text(json, "target", slot, where, true) ||
                !choice(json, "positionMode", {"fixed", "percent"}, position, where) ||
                !choice(json, "spacingMode", {"length", "fixed", "percent", "proportional"}, spacing, where) ||
                !choice(json, "rotateMode", {"tangent", "chain", "chainScale"}, rotate, where) ||
                !number(json, "rotation", 0, d.offsetRotation, where) || !number(json, "position", 0, d.position, where) ||
                !number(json, "spacing", 0, d.spacing, where) || !number(json, "mixRotate", 1, d.mixRotate, where) ||
                !number(json, "mixX", 1, d.mixX, where) || !number(json, "mixY", d.mixX, d.mixY, where))
                return false;
            d.target = slotIndex(slot);
            if (d.target < 0)
                return fail(where + ": target slot " + slot + " does not exist");
            // Each number is a place in the list of names passed to choice() above, so those lists
            // have to stay in the order of their enums.
            d.positionMode = static_cast<PathConstraintData::Position>(position);
            d.spacingMode = static_cast<PathConstraintData::Spacing>(spacing);
            d.rotateMode = static_cast<PathConstraintData::Rotate>(rotate);
            return true;
        });
    }

    // Each of these acts on a single bone, named by "bone" and not by a "bones" list. The file's
    // fps and mass are not kept as they are but turned into a step and an inverse.
    bool readPhysics(const Json& root)
    {
        return readConstraints(root, "physics", "physics", _data.physicsConstraints,
                               [&](const Json& json, PhysicsConstraintData& d, const std::string& where) {
                                   float fps = 60, mass = 1;
                                   if (!namedBone(json, "bone", d.bone, where) || !number(json, "x", 0, d.x, where) ||
                                       !number(json, "y", 0, d.y, where) || !number(json, "rotate", 0, d.rotate, where) ||
                                       !number(json, "scaleX", 0, d.scaleX, where) ||
                                       !number(json, "shearX", 0, d.shearX, where) ||
                                       !number(json, "limit", 5000, d.limit, where) || !number(json, "fps", 60, fps, where) ||
                                       !number(json, "inertia", 1, d.inertia, where) ||
                                       !number(json, "strength", 100, d.strength, where) ||
                                       !number(json, "damping", 1, d.damping, where) || !number(json, "mass", 1, mass, where) ||
                                       !number(json, "wind", 0, d.wind, where) ||
                                       !number(json, "gravity", 0, d.gravity, where) || !number(json, "mix", 1, d.mix, where))
                                       return false;
                                   // One name for each element of d.global, in the same order. The
                                   // loop runs to the size of d.global, so if that grows, this
                                   // list has to grow with it or the index runs past its end.
                                   static const char* const kGlobal[] = {
                                       "inertiaGlobal", "strengthGlobal", "dampingGlobal", "massGlobal",
                                       "windGlobal",    "gravityGlobal",  "mixGlobal"};
                                   for (std::size_t g = 0; g < d.global.size(); ++g)
                                       if (!flag(json, kGlobal[g], false, d.global[g], where))
                                           return false;
                                   // Must come before the division below: an fps of 0 would give
                                   // an endless step. An fps of 60 gives a step of about 0.0167,
                                   // and 1000, the highest allowed, gives 0.001.
                                   if (fps <= 0 || fps > 1000)
                                       return fail(where + ": fps is not from 0 to 1000");
                                   d.step = 1.0 / fps;
                                   // A mass of 4 gives 0.25. A mass of zero or less gives 0 and
                                   // does not fail.
                                   d.massInverse = mass > 0 ? 1 / mass : 0;
                                   return true;
                               });
    }

    // Fills the skins with their bones, constraints and attachments. Slots and constraint tables
    // must be complete by now. Linked meshes are only noted here, since their parent may be in a
    // skin further down the file.
    bool readSkins(const Json& root)
    {
        // Lives outside the lambda, so kMaxItems limits the attachments of all skins together and
        // not those of one.
        std::size_t total = 0;
        return eachListed(root, "skins", "skin", "skin", [&](const Json& json, const std::string& name,
                                                             const std::string& where) {
            // The default skin stays first, wherever the file lists it.
            std::size_t index = 0;
            if (name != "default") {
                // Each skin holds a place for every slot, used or not, so memory grows with skins
                // times slots. With three skins so far and 50 slots, the fourth is judged at 4 *
                // 50 = 200. A "default" entry adds no skin and is not counted.
                if ((_data.skins.size() + 1) * _data.slots.size() > kMaxSkinSlots)
                    return fail("more than " + std::to_string(kMaxSkinSlots) + " slots in all skins");
                // The skin is passed on as an index and not as a reference, because push_back may
                // move the skins.
                index = _data.skins.size();
                _data.skins.push_back({name, {}, {}, {}});
                _data.skins.back().attachments.resize(_data.slots.size());
            }
            const Json* bones = member(json, "bones", Json::value_t::array, where);
            if (IsWrong(bones))
                return false;
            // An empty list is fine for a skin, but constrainedBones() would report it as missing.
            if (bones && !bones->empty() && !constrainedBones(json, _data.skins[index].bones, where))
                return false;
            for (const char* kind : {"ik", "transform", "path", "physics"}) {
                const Json* names = member(json, kind, Json::value_t::array, where);
                if (IsWrong(names))
                    return false;
                if (!names)
                    continue;
                for (const Json& constraint : *names) {
                    if (!constraint.is_string() || !hasConstraint(kind, constraint.get<std::string>()))
                        return fail(where + ": " + kind + " constraint " + constraint.dump() + " does not exist");
                    // Kept by name, unlike the bones, which become indices. The check above is
                    // what makes sure that such a constraint exists.
                    _data.skins[index].constraints.push_back(constraint.get<std::string>());
                }
            }
            const Json* slots = member(json, "attachments", Json::value_t::object, where);
            if (IsWrong(slots))
                return false;
            if (!slots)
                return true;
            for (const auto& [slot_name, attachments] : slots->items()) {
                // slotIndex() gives -1 for an unknown name, and namedObject() turns that into a
                // failure before the index is used on the skin's attachments.
                const int slot = slotIndex(slot_name);
                if (!namedObject(where, "slot", slot_name, slot, attachments))
                    return false;
                for (const auto& [attachment_name, attachment] : attachments.items()) {
                    if (++total > kMaxItems)
                        return fail("more than " + std::to_string(kMaxItems) + " attachments");
                    if (!readAttachment(index, slot, attachment_name, attachment))
                        return false;
                }
            }
            return true;
        });
    }

    bool hasConstraint(const std::string& kind, const std::string& name) const
    {
        return constraintIndex(kind, name) >= 0;
    }

    // Must run after the four constraint lists are read and before skins and animations look names
    // up. It cannot fail; it returns true just to fit into the chain in read().
    bool indexConstraints()
    {
        _constraints[0] = NamesOf(_data.ikConstraints);
        _constraints[1] = NamesOf(_data.transformConstraints);
        _constraints[2] = NamesOf(_data.pathConstraints);
        _constraints[3] = NamesOf(_data.physicsConstraints);
        return true;
    }

    // Of the constraints of a kind ("ik", "transform", "path", "physics").
    int constraintIndex(const std::string& kind, const std::string& name) const
    {
        // These numbers are the places that indexConstraints() fills, so the two must agree. Any
        // kind that is not one of the first three is taken as physics, so callers have to pass one
        // of the four.
        const std::size_t of = kind == "ik" ? 0 : kind == "transform" ? 1 : kind == "path" ? 2 : 3;
        return Find(_constraints[of], name);
    }

    using Names = std::unordered_map<std::string, int>;

    // A list's names to their places; the first of a name wins, as a scan of the list would find.
    template <typename Item>
    static Names NamesOf(const std::vector<Item>& list)
    {
        Names names;
        // emplace() does nothing for a name that is already there, which is how the first one
        // wins. With "a", "b", "a" the table holds a = 0 and b = 1.
        for (std::size_t i = 0; i < list.size(); ++i)
            names.emplace(list[i].name, static_cast<int>(i));
        return names;
    }

    // Gives -1 for an unknown name. Callers must test for it before they cast the result to an
    // unsigned index.
    static int Find(const Names& names, const std::string& name)
    {
        const auto found = names.find(name);
        return found == names.end() ? -1 : found->second;
    }

    // A sequence's frames, or else the one region the path names, from the atlas.
    bool readPicture(const Json& json, Attachment& a, const std::string& where)
    {
        const Json* sequence = member(json, "sequence", Json::value_t::object, where);
        if (IsWrong(sequence))
            return false;
        if (sequence) {
            Sequence& s = a.sequence;
            if (!integer(*sequence, "count", 0, s.count, where) || !integer(*sequence, "start", 1, s.start, where) ||
                !integer(*sequence, "digits", 0, s.digits, where) ||
                !integer(*sequence, "setup", 0, s.setupIndex, where))
                return false;
            // A count left out reads as 0 and fails here, so a sequence has to state it. The test
            // for zero or less comes before the cast, which would turn a negative count into a
            // huge one.
            if (s.count <= 0 || static_cast<std::size_t>(s.count) > kMaxItems || s.digits < 0 || s.digits > 9 ||
                s.start < 0 || s.start > 1000000)
                return fail(where + ": sequence count, start or digits out of range");
            a.hasSequence = true;
        }
        std::string missing;
        // The path and the sequence must already be in `a`, as the regions are looked up from
        // them. readAttachment therefore reads "path" before its switch.
        return a.findRegions(_atlas, missing) || fail(where + ": region " + missing + " is not in the atlas");
    }

    // Reads one attachment into the given skin and slot. The members shared by all types come
    // first, then the switch adds those of its type, and at the end the attachment is stored under
    // its key.
    bool readAttachment(std::size_t skin, int slot, const std::string& name, const Json& json)
    {
        const std::string where = "attachment " + name;
        if (!json.is_object())
            return fail(where + " is not an object");
        // The number is the place in the list of names, and the cases below go by it. An
        // attachment without a type is a region, number 0.
        int type = 0;
        if (!choice(json, "type", {"region", "mesh", "linkedmesh", "boundingbox", "path", "point", "clipping"}, type,
                    where))
            return false;
        Attachment a;
        a.key = name;
        // Two fallbacks in a row: the name falls back to the entry's key, and the path to the
        // name. For key "head" with "name": "big/head" and no path, the attachment is found as
        // "head" but its region is looked up as "big/head".
        std::string attachment_name = name;
        if (!text(json, "name", attachment_name, where, false))
            return false;
        a.name = attachment_name;
        a.path = attachment_name;
        // Path attachments have a default colour of their own. It has to be in place before
        // color() runs, which leaves it alone if the file gives none.
        if (type == 4)
            a.color = Attachment::kPathColor;
        if (!text(json, "path", a.path, where, false) || !color(json, "color", a.color, where))
            return false;
        switch (type) {
        case 0:  // region
            a.type = Attachment::Type::region;
            if (!readPicture(json, a, where))
                return false;
            // readPicture() must have succeeded before this, since a region without width or
            // height takes them from the original size of its atlas region.
            if (!number(json, "x", 0, a.x, where) || !number(json, "y", 0, a.y, where) ||
                !number(json, "rotation", 0, a.rotation, where) || !number(json, "scaleX", 1, a.scaleX, where) ||
                !number(json, "scaleY", 1, a.scaleY, where) ||
                !number(json, "width", static_cast<float>(a.region->originalWidth), a.width, where) ||
                !number(json, "height", static_cast<float>(a.region->originalHeight), a.height, where))
                return false;
            break;
        case 1:  // mesh
            a.type = Attachment::Type::mesh;
            // The picture is read before the geometry. If the region is not in the atlas, that is
            // the failure reported, whatever the vertices look like.
            if (!readPicture(json, a, where))
                return false;
            if (!readMesh(json, a, where) || !integer(json, "hull", 0, a.hull, where))
                return false;
            break;
        case 2: {  // linked mesh: its parent's geometry, filled in once every skin is read
            a.type = Attachment::Type::mesh;
            if (!readPicture(json, a, where))
                return false;
            // "default" is the parent's skin unless the file names another: text() leaves it alone
            // when "skin" is missing. The link stores the entry's key, not its "name", because
            // that is what the attachment is filed under.
            Link link{skin, slot, name, "default", "", true};
            if (!text(json, "parent", link.parent, where, true) || !text(json, "skin", link.parentSkin, where, false) ||
                !flag(json, "timelines", true, link.timelines, where))
                return false;
            _links.push_back(std::move(link));
            break;
        }
        case 3:  // bounding box
        case 6:  // clipping
            a.type = type == 3 ? Attachment::Type::boundingbox : Attachment::Type::clipping;
            if (!readVertices(json, a, where))
                return false;
            if (type == 6) {
                std::string end;
                if (!text(json, "end", end, where, false))
                    return false;
                // The assignment within the condition stores the slot and tests it in one go.
                // Without an "end" member endSlot keeps its initial value.
                if (!end.empty() && (a.endSlot = slotIndex(end)) < 0)
                    return fail(where + ": end slot " + end + " does not exist");
            }
            break;
        case 4: {  // path
            a.type = Attachment::Type::path;
            if (!readVertices(json, a, where) || !flag(json, "closed", false, a.closed, where) ||
                !flag(json, "constantSpeed", true, a.constantSpeed, where) || !numbers(json, "lengths", a.lengths, where))
                return false;
            break;
        }
        default:  // point
            a.type = Attachment::Type::point;
            if (!number(json, "x", 0, a.x, where) || !number(json, "y", 0, a.y, where) ||
                !number(json, "rotation", 0, a.rotation, where))
                return false;
            break;
        }
        // The slot's place exists already, made by readSlots for the default skin and by readSkins
        // for the others. A linked mesh is stored here as well, still without geometry, for
        // linkMeshes() to fill in.
        _data.skins[skin].attachments[static_cast<std::size_t>(slot)][name] = std::move(a);
        return true;
    }

    // Reads a list that has to be there, adding to `out`. Where the list is optional, as for
    // deform keys, the caller checks for its presence first.
    bool numbers(const Json& json, const char* key, std::vector<float>& out, const std::string& where)
    {
        const Json* values = member(json, key, Json::value_t::array, where);
        if (IsWrong(values))
            return false;
        if (!values)
            return fail(where + ": " + key + " is missing");
        out.reserve(values->size());
        for (const Json& value : *values) {
            // is_number() guards get<float>(), which throws on a text. The test for finite values
            // comes after the conversion, as in number().
            if (!value.is_number() || !std::isfinite(value.get<float>()))
                return fail(where + ": " + key + " holds something that is not a number");
            out.push_back(value.get<float>());
        }
        return true;
    }

    // Vertices for `count` points: plain (x, y) pairs, or weighted: per vertex a bone count, then
    // bone index, x, y and weight for each bone.
    bool readWeighted(std::vector<float> raw, std::size_t count, Attachment& a, const std::string& where)
    {
        a.vertexCount = static_cast<int>(count);
        // The length alone tells the two forms apart: exactly two numbers per vertex means plain.
        // For no vertices at all, an empty list is plain, and a list with anything in it fails at
        // the check after the loop.
        if (raw.size() == count * 2) {
            a.vertices = std::move(raw);
            return true;
        }
        a.weighted = true;
        std::size_t at = 0;
        // Take two vertices and 14 numbers: 1, 0,5,6,1, 2, 0,1,2,0.5, 1,3,4,0.5. The first vertex
        // has one bone and moves `at` from 0 to 5. The second has two and moves it to 6 and then
        // by 2 * 4 to 14, the end. boneCounts holds 1 and 2, and weights holds three entries.
        for (std::size_t v = 0; v < count; ++v) {
            if (at >= raw.size())
                return fail(where + ": vertices end early");
            const float bones = raw[at++];
            // The order of the tests matters. Signs, fractions and counts above the list's length
            // are out before the cast, so the cast is defined and the product cannot overflow. The
            // last test makes sure that all four numbers of each bone are there for the loop
            // below.
            if (bones < 0 || bones != std::floor(bones) || bones > static_cast<float>(raw.size()) ||
                at + static_cast<std::size_t>(bones) * 4 > raw.size())
                return fail(where + ": vertices do not match the uvs");
            a.boneCounts.push_back(static_cast<int>(bones));
            for (int b = 0; b < static_cast<int>(bones); ++b, at += 4) {
                const float bone = raw[at];
                // The number is a direct index into the skeleton's bones, not into a list of the
                // attachment's own, so it is held against the full number of bones.
                if (bone < 0 || bone != std::floor(bone) || bone >= static_cast<float>(_data.bones.size()))
                    return fail(where + ": vertex bone " + std::to_string(static_cast<long long>(bone)) + " does not exist");
                a.weights.push_back({static_cast<int>(bone), raw[at + 1], raw[at + 2], raw[at + 3]});
            }
        }
        // Numbers left over mean that the list was made for another number of vertices, even
        // though each vertex read well.
        if (at != raw.size())
            return fail(where + ": vertices do not match the uvs");
        return true;
    }

    // For the types without uvs, which state the number of their points in "vertexCount". Left
    // out, it is 0, and then only an empty list of vertices passes.
    bool readVertices(const Json& json, Attachment& a, const std::string& where)
    {
        int count = 0;
        std::vector<float> raw;
        if (!integer(json, "vertexCount", 0, count, where) || !numbers(json, "vertices", raw, where))
            return false;
        // The sign is tested before the cast to an unsigned size, and the limit before
        // readWeighted() loops up to the count.
        if (count < 0 || static_cast<std::size_t>(count) > kMaxMeshVertices)
            return fail(where + ": vertexCount is not from 0 to " + std::to_string(kMaxMeshVertices));
        return readWeighted(std::move(raw), static_cast<std::size_t>(count), a, where);
    }

    // Fills uvs, vertices and triangles of a mesh. The uvs decide how many vertices there are, and
    // the other two lists are checked against that.
    bool readMesh(const Json& json, Attachment& a, const std::string& where)
    {
        std::vector<float> triangles, raw;
        if (!numbers(json, "uvs", a.uvs, where) || !numbers(json, "vertices", raw, where) ||
            !numbers(json, "triangles", triangles, where))
            return false;
        if (a.uvs.size() % 2 != 0)
            return fail(where + ": uvs are not pairs");
        // Asked for once the uvs are stored in `a` and known to be pairs.
        const std::size_t count = a.meshVertexCount();
        if (count > kMaxMeshVertices)
            return fail(where + ": more than " + std::to_string(kMaxMeshVertices) + " vertices");
        if (!readWeighted(std::move(raw), count, a, where))
            return false;
        if (triangles.size() % 3 != 0)
            return fail(where + ": triangles are not in threes");
        // An index has to be whole and below the number of vertices: with four of them, 3 passes,
        // 4 and 1.5 fail. The limit on the count is also what bounds the values put into uint16_t,
        // so mind this cast when changing kMaxMeshVertices.
        for (const float index : triangles) {
            if (index < 0 || index != std::floor(index) || index >= static_cast<float>(count))
                return fail(where + ": triangle index " + std::to_string(static_cast<long long>(index)) +
                            " is past its " + std::to_string(count) + " vertices");
            a.triangles.push_back(static_cast<uint16_t>(index));
        }
        return true;
    }

    // Gives each linked mesh the geometry of its parent, in the order the links were read. It must
    // run before the animations, because readDeform() takes the length of its keys from the
    // finished geometry.
    bool linkMeshes()
    {
        for (const Link& link : _links) {
            const std::string where = "attachment " + link.name;
            // The parent's skin was kept as a name and is looked up only now, so it may come after
            // the linking skin in the file.
            const int skin = Find(_skins, link.parentSkin);
            if (skin < 0)
                return fail(where + ": skin " + link.parentSkin + " does not exist");
            std::string why;
            if (!_data.linkMesh(link.skin, link.slot, link.name, static_cast<std::size_t>(skin), link.parent,
                                link.timelines, why))
                return fail(where + ": " + why);
        }
        return true;
    }

    // A slot can name its setup attachment before any skin is read, so the names are checked here,
    // after the skins and links are done.
    bool checkSetupAttachments()
    {
        std::string why;
        return _data.setupAttachmentsExist(why) || fail(why);
    }

    // Reads the events that animations can fire. What is read here also serves as the defaults for
    // keys that leave a value out.
    bool readEvents(const Json& root)
    {
        return eachEntry(root, "events", "event", [&](const std::string& name, const Json& json,
                                                      const std::string& where) {
            EventData e;
            e.name = name;
            if (!integer(json, "int", 0, e.intValue, where) || !number(json, "float", 0, e.floatValue, where) ||
                !text(json, "string", e.stringValue, where, false) || !text(json, "audio", e.audio, where, false) ||
                !number(json, "volume", 1, e.volume, where) || !number(json, "balance", 0, e.balance, where))
                return false;
            _data.events.push_back(std::move(e));
            return true;
        });
    }

    // Reads each animation by handing its members to the reader of that group. They are taken in
    // the order of the file, and so are the timelines they add.
    bool readAnimations(const Json& root)
    {
        return eachEntry(root, "animations", "animation", [&](const std::string& name, const Json& json,
                                                              const std::string& where) {
            auto animation = std::make_unique<Animation>();
            animation->name = name;
            for (const auto& [key, value] : json.items()) {
                bool read = true;
                if (key == "bones")
                    read = readBoneTimelines(value, *animation, where);
                else if (key == "slots")
                    read = readSlotTimelines(value, *animation, where);
                else if (key == "drawOrder")
                    read = readDrawOrder(value, *animation, where);
                else if (key == "attachments")
                    read = readAttachmentTimelines(value, *animation, where);
                else if (key == "events")
                    read = readEventTimeline(value, *animation, where);
                else if (key == "ik" || key == "transform" || key == "path" || key == "physics")
                    read = readConstraintTimelines(key, value, *animation, where);
                else
                    skip(key + " timelines");
                if (!read)
                    return false;
            }
            // readKeys() has made sure that times never go down, so the last key of a timeline is
            // its latest and the others need no look. An animation without keys keeps its initial
            // duration.
            for (const Timeline& timeline : animation->timelines)
                if (!timeline.keys.empty())
                    animation->duration = std::max(animation->duration, timeline.keys.back().time);
            _data.animations.push_back(std::move(animation));
            return true;
        });
    }

    // Adds a timeline that was read; false for one that was not.
    static bool keep(bool read, Timeline& timeline, Animation& animation)
    {
        // A timeline that failed is not moved, and the false is passed on. The message was set by
        // whoever failed, so none is set here.
        if (read)
            animation.timelines.push_back(std::move(timeline));
        return read;
    }

    // The keys of one timeline; `fill` reads a key's own values.
    template <typename Fill>
    bool readKeys(const Json& keys, Timeline& timeline, const std::string& where, Fill fill)
    {
        // The timeline's kind must be set before this is called, since valueCount() below is asked
        // for the size of a curve.
        if (!keys.is_array())
            return fail(where + " is not an array of keys");
        for (const Json& json : keys) {
            if (!json.is_object())
                return fail(where + ": a key is not an object");
            Key key;
            // The time is read before `fill`, which may use it: event keys copy it. The new key
            // joins the timeline only at the end, so within `fill` the last one in timeline.keys
            // is still the key before.
            if (!number(json, "time", 0, key.time, where) || !fill(json, key))
                return false;
            // Equal times pass, only a step back fails: 0, 0.5, 0.5 is fine and 0, 0.5, 0.4 is
            // not.
            if (!timeline.keys.empty() && key.time < timeline.keys.back().time)
                return fail(where + ": keys are out of time order");
            const auto curve = json.find("curve");
            if (curve != json.end()) {
                // Four numbers for each value of the timeline, so one with two values needs
                // exactly 8. A kind without values accepts no list at all, just "stepped". With no
                // "curve" member the key keeps its initial curve.
                const std::size_t needed = static_cast<std::size_t>(timeline.valueCount()) * 4;
                if (curve->is_string() && curve->get<std::string>() == "stepped") {
                    key.curve = Key::Curve::stepped;
                } else if (curve->is_array() && needed > 0 && curve->size() == needed &&
                           std::all_of(curve->begin(), curve->end(),
                                       [](const Json& v) { return v.is_number() && std::isfinite(v.get<float>()); })) {
                    key.curve = Key::Curve::bezier;
                    for (const Json& v : *curve)
                        key.bezier.push_back(v.get<float>());
                } else {
                    return fail(where + ": curve is not \"stepped\" or " + std::to_string(needed) + " numbers");
                }
            }
            timeline.keys.push_back(std::move(key));
        }
        return true;
    }

    // Keys whose values are named members with defaults, in order.
    bool readValueKeys(const Json& keys, Timeline& timeline, const std::string& at,
                       std::initializer_list<std::pair<const char*, float>> values)
    {
        // The names fill key.values from 0 in the order given, which makes that order the layout
        // of the timeline. Each key falls back to the defaults on its own, not to the key before
        // it.
        return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            std::size_t i = 0;
            for (const auto& [name, fallback] : values) {
                // A missing y follows x where x is given (scale 2 gives 2, 2 only if y is 2).
                if (!number(json, name, fallback, key.values[i], at))
                    return false;
                ++i;
            }
            return true;
        });
    }

    // The timelines of each bone or slot (`what`) that `targets` names, a kind each: read(kind, keys,
    // timeline, at) sets the timeline's kind and reads its keys, answering whether they read, or
    // nothing for a kind it does not take.
    template <typename Index, typename Read>
    bool readNamedTimelines(const Json& targets, Animation& animation, const std::string& where, const char* what,
                            Index index, Read read)
    {
        if (!targets.is_object())
            return fail(where + ": " + what + "s is not an object");
        for (const auto& [name, timelines] : targets.items()) {
            // The lookup is handed in, so bones and slots share this loop. An unknown name gives
            // -1 and fails in namedObject().
            const int target = index(name);
            if (!namedObject(where, what, name, target, timelines))
                return false;
            for (const auto& [kind, keys] : timelines.items()) {
                Timeline timeline;
                timeline.target = target;
                const std::string at = where + ", " + what + " " + name + ", " + kind;
                // Three answers: empty for a kind that is not taken, which is noted and skipped;
                // false for one that failed; true for one to keep. Testing the optional itself
                // first keeps a failure from passing as a skip.
                const std::optional<bool> done = read(kind, keys, timeline, at);
                if (!done)
                    skip(what + (" " + kind) + " timelines");
                else if (!keep(*done, timeline, animation))
                    return false;
            }
        }
        return true;
    }

    // Maps the kinds of a bone's timelines to Timeline::Kind. Moves, turns and shears default to 0
    // and scales to 1, so that a value left out changes nothing.
    bool readBoneTimelines(const Json& bones, Animation& animation, const std::string& where)
    {
        using K = Timeline::Kind;
        const auto read = [&](const std::string& kind, const Json& keys, Timeline& timeline,
                              const std::string& at) -> std::optional<bool> {
            if (kind == "rotate" || kind == "translatex" || kind == "translatey" || kind == "shearx" ||
                kind == "sheary") {
                timeline.kind = kind == "rotate"       ? K::rotate
                                : kind == "translatex" ? K::translateX
                                : kind == "translatey" ? K::translateY
                                : kind == "shearx"     ? K::shearX
                                                       : K::shearY;
                // A timeline of a single axis calls its number "value", while those of both axes
                // below use "x" and "y".
                return readValueKeys(keys, timeline, at, {{"value", 0}});
            }
            if (kind == "scalex" || kind == "scaley") {
                timeline.kind = kind == "scalex" ? K::scaleX : K::scaleY;
                return readValueKeys(keys, timeline, at, {{"value", 1}});
            }
            if (kind == "translate" || kind == "shear") {
                timeline.kind = kind == "translate" ? K::translate : K::shear;
                return readValueKeys(keys, timeline, at, {{"x", 0}, {"y", 0}});
            }
            if (kind == "scale") {
                timeline.kind = K::scale;
                return readValueKeys(keys, timeline, at, {{"x", 1}, {"y", 1}});
            }
            if (kind == "inherit") {
                timeline.kind = K::inherit;
                return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                    // choice() leaves its result alone when the member is missing, so this is what
                    // makes such a key mean "normal".
                    key.intValue = 0;
                    return choice(json, "inherit", kInherits, key.intValue, at);
                });
            }
            return std::nullopt;
        };
        const auto index = [&](const std::string& name) { return boneIndex(name); };
        return readNamedTimelines(bones, animation, where, "bone", index, read);
    }

    // Maps the kinds of a slot's timelines. Skins have to be read before, since attachment keys
    // are checked against them.
    bool readSlotTimelines(const Json& slots, Animation& animation, const std::string& where)
    {
        using K = Timeline::Kind;
        const auto read = [&](const std::string& kind, const Json& keys, Timeline& timeline,
                              const std::string& at) -> std::optional<bool> {
            // A colour member into values from `first`; rgb only leaves alpha alone.
            const auto colour = [&](const Json& json, const char* key, Key& k, std::size_t first, bool alpha) {
                // color() passes over a missing member without failing, so a key without its
                // colour has to be caught here.
                if (!json.contains(key))
                    return fail(at + ": " + key + " is missing");
                Color c;
                if (!color(json, key, c, at))
                    return false;
                k.values[first] = c.r;
                k.values[first + 1] = c.g;
                k.values[first + 2] = c.b;
                if (alpha)
                    k.values[first + 3] = c.a;
                return true;
            };
            if (kind == "rgba" || kind == "rgb") {
                timeline.kind = kind == "rgba" ? K::rgba : K::rgb;
                return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                    return colour(json, "color", key, 0, kind == "rgba");
                });
            }
            if (kind == "rgba2" || kind == "rgb2") {
                const bool alpha = kind == "rgba2";
                timeline.kind = alpha ? K::rgba2 : K::rgb2;
                return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                    // The dark colour follows the light one with no gap and never stores an alpha.
                    // With alpha, light fills values 0 to 3 and dark 4 to 6; without it, light
                    // fills 0 to 2 and dark 3 to 5.
                    return colour(json, "light", key, 0, alpha) && colour(json, "dark", key, alpha ? 4 : 3, false);
                });
            }
            if (kind == "alpha") {
                timeline.kind = K::alpha;
                return readValueKeys(keys, timeline, at, {{"value", 1}});
            }
            if (kind == "attachment") {
                timeline.kind = K::attachment;
                return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                    const auto name = json.find("name");
                    // No name, or a null one, is a key that shows no attachment. It is kept with
                    // hasName as it was, which tells it apart from a key that names one.
                    if (name == json.end() || name->is_null())
                        return true;
                    if (!name->is_string())
                        return fail(at + ": name is not a text");
                    key.name = name->get<std::string>();
                    key.hasName = true;
                    // The name may be in any skin, because which skin is worn is not known while
                    // reading.
                    if (!_data.hasAttachment(timeline.target, key.name))
                        return fail(at + ": attachment " + key.name + " is not in any skin");
                    return true;
                });
            }
            return std::nullopt;
        };
        const auto index = [&](const std::string& name) { return slotIndex(name); };
        return readNamedTimelines(slots, animation, where, "slot", index, read);
    }

    // Deform and sequence keys, by skin, slot and attachment.
    bool readAttachmentTimelines(const Json& skins, Animation& animation, const std::string& where)
    {
        if (!skins.is_object())
            return fail(where + ": attachments is not an object");
        for (const auto& [skin_name, slots] : skins.items()) {
            const int skin = Find(_skins, skin_name);
            if (!namedObject(where, "skin", skin_name, skin, slots))
                return false;
            for (const auto& [slot_name, attachments] : slots.items()) {
                const int slot = slotIndex(slot_name);
                if (!namedObject(where, "slot", slot_name, slot, attachments))
                    return false;
                for (const auto& [attachment_name, timelines] : attachments.items()) {
                    // The timeline keeps this pointer into the skin, so the skins and their
                    // attachments must stay where they are from here on. The chain in read() has
                    // finished with them before it gets to animations.
                    const Attachment* attachment = _data.skins[static_cast<std::size_t>(skin)].find(slot, attachment_name);
                    const std::string at = where + ", " + skin_name + ", " + slot_name + ", " + attachment_name;
                    if (!attachment)
                        return fail(at + ": the attachment does not exist");
                    if (!timelines.is_object())
                        return fail(at + " is not an object");
                    for (const auto& [kind, keys] : timelines.items()) {
                        Timeline timeline;
                        timeline.target = slot;
                        timeline.attachment = attachment;
                        bool read = true;
                        if (kind == "deform")
                            read = readDeform(keys, *attachment, timeline, at + ", deform");
                        else if (kind == "sequence")
                            read = readSequenceKeys(keys, *attachment, timeline, at + ", sequence");
                        else {
                            // The `continue` goes past keep(), so that no empty timeline is added
                            // for a kind that is not read.
                            skip("attachment " + kind + " timelines");
                            continue;
                        }
                        if (!keep(read, timeline, animation))
                            return false;
                    }
                }
            }
        }
        return true;
    }

    // Reads keys that shift an attachment's vertices. Each key gets a full list of offsets, even
    // though the file may give just the stretch that differs from zero.
    bool readDeform(const Json& keys, const Attachment& attachment, Timeline& timeline, const std::string& at)
    {
        if (attachment.type == Attachment::Type::region || attachment.type == Attachment::Type::point)
            return fail(at + ": the attachment has no vertices");
        // Weighted: an offset per weight; plain: per vertex coordinate.
        const std::size_t length = attachment.weighted ? attachment.weights.size() * 2 : attachment.vertices.size();
        timeline.kind = Timeline::Kind::deform;
        return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            int offset = 0;
            std::vector<float> values;
            if (!integer(json, "offset", 0, offset, at))
                return false;
            // numbers() fails on a missing list, but here that is allowed and means no offsets, so
            // the key becomes all zeros.
            if (json.contains("vertices") && !numbers(json, "vertices", values, at))
                return false;
            // The offset is tested against the length first, since the subtraction is unsigned and
            // would wrap around. With a length of 8 and an offset of 2, up to six values fit.
            if (offset < 0 || static_cast<std::size_t>(offset) > length || values.size() > length - static_cast<std::size_t>(offset))
                return fail(at + ": vertices run past the attachment's " + std::to_string(length));
            // For a length of 8, an offset of 2 and the values 5, 6, 7 this gives 0, 0, 5, 6, 7,
            // 0, 0, 0.
            key.vertices.assign(length, 0.0f);
            std::copy(values.begin(), values.end(), key.vertices.begin() + offset);
            return true;
        });
    }

    // Reads keys that play an attachment's sequence of frames, so the attachment must have one.
    // The mode is stored in intValue as its place in the list of names.
    bool readSequenceKeys(const Json& keys, const Attachment& attachment, Timeline& timeline, const std::string& at)
    {
        if (!attachment.hasSequence)
            return fail(at + ": the attachment has no sequence");
        timeline.kind = Timeline::Kind::sequence;
        return readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            return choice(json, "mode",
                          {"hold", "once", "loop", "pingpong", "onceReverse", "loopReverse", "pingpongReverse"},
                          key.intValue, at) &&
                   integer(json, "index", 0, key.index, at) &&
                   // A key without a delay keeps the one before it.
                   number(json, "delay", timeline.keys.empty() ? 0 : timeline.keys.back().delay, key.delay, at) &&
                   (key.index >= 0 || fail(at + ": index is negative"));
        });
    }

    // All event keys of an animation go into one timeline, which belongs to no bone or slot and so
    // sets no target.
    bool readEventTimeline(const Json& keys, Animation& animation, const std::string& where)
    {
        Timeline timeline;
        timeline.kind = Timeline::Kind::event;
        const std::string at = where + ", events";
        const bool read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            std::string name;
            if (!text(json, "name", name, at, true))
                return false;
            const int index = Find(_events, name);
            if (index < 0)
                return fail(at + ": event " + name + " does not exist");
            const auto found = _data.events.begin() + index;
            Event& e = key.event;
            // A pointer into _data.events. It holds because readEvents() is done and that list no
            // longer grows.
            e.data = &*found;
            e.time = key.time;
            // What a key leaves out comes from the event's definition: if that says "int": 3 and
            // the key has none, the key gets 3. The text is copied in first, as text() has no
            // fallback of its own and leaves its target alone.
            return number(json, "time", 0, e.time, at) && integer(json, "int", found->intValue, e.intValue, at) &&
                   number(json, "float", found->floatValue, e.floatValue, at) &&
                   (e.stringValue = found->stringValue, text(json, "string", e.stringValue, at, false)) &&
                   number(json, "volume", found->volume, e.volume, at) &&
                   number(json, "balance", found->balance, e.balance, at);
        });
        return keep(read, timeline, animation);
    }

    // Reads the timelines of the four constraint kinds. For ik and transform the keys are directly
    // under the constraint's name, while path and physics have one more level, with a timeline for
    // each property.
    bool readConstraintTimelines(const std::string& kind, const Json& constraints, Animation& animation,
                                 const std::string& where)
    {
        if (!constraints.is_object())
            return fail(where + ": " + kind + " is not an object");
        using K = Timeline::Kind;
        for (const auto& [name, value] : constraints.items()) {
            const std::string at = where + ", " + kind + " " + name;
            // A physics entry with an empty name addresses all physics constraints and gets the
            // target -1. For any other entry -1 means that the name was not found, so the test
            // below has to tell the two apart.
            const int index = kind == "physics" && name.empty() ? -1 : constraintIndex(kind, name);
            if (index < 0 && !(kind == "physics" && name.empty()))
                return fail(at + ": the constraint does not exist");
            Timeline timeline;
            timeline.target = index;
            bool read = true;
            if (kind == "ik") {
                timeline.kind = K::ik;
                read = readKeys(value, timeline, at, [&](const Json& json, Key& key) {
                    bool bendPositive = true;
                    if (!number(json, "mix", 1, key.values[0], at) || !number(json, "softness", 0, key.values[1], at) ||
                        !flag(json, "bendPositive", true, bendPositive, at) ||
                        !flag(json, "compress", false, key.compress, at) || !flag(json, "stretch", false, key.stretch, at))
                        return false;
                    // The same two signs as bendDirection in readIk, so a key and the setup value
                    // can be used alike.
                    key.intValue = bendPositive ? 1 : -1;
                    return true;
                });
                if (!keep(read, timeline, animation))
                    return false;
                continue;
            }
            if (kind == "transform") {
                timeline.kind = K::transform;
                read = readKeys(value, timeline, at, [&](const Json& json, Key& key) {
                    float* v = key.values.data();
                    // v[1] must be read before v[2], and v[3] before v[4], because each y falls
                    // back to the x of the same key. The order of v is rotate, x, y, scale x,
                    // scale y, shear y.
                    return number(json, "mixRotate", 1, v[0], at) && number(json, "mixX", 1, v[1], at) &&
                           number(json, "mixY", v[1], v[2], at) && number(json, "mixScaleX", 1, v[3], at) &&
                           number(json, "mixScaleY", v[3], v[4], at) && number(json, "mixShearY", 1, v[5], at);
                });
                if (!keep(read, timeline, animation))
                    return false;
                continue;
            }
            if (!value.is_object())
                return fail(at + " is not an object");
            // `read` is used again for each property, and each gets a timeline of its own with the
            // same target.
            for (const auto& [property, keys] : value.items()) {
                Timeline t;
                t.target = index;
                const std::string there = at + ", " + property;
                if (kind == "path") {
                    if (property == "position" || property == "spacing") {
                        t.kind = property == "position" ? K::pathPosition : K::pathSpacing;
                        read = readValueKeys(keys, t, there, {{"value", 0}});
                    } else if (property == "mix") {
                        t.kind = K::pathMix;
                        read = readKeys(keys, t, there, [&](const Json& json, Key& key) {
                            float* v = key.values.data();
                            return number(json, "mixRotate", 1, v[0], there) && number(json, "mixX", 1, v[1], there) &&
                                   number(json, "mixY", v[1], v[2], there);
                        });
                    } else {
                        skip("path " + property + " timelines");
                        continue;
                    }
                } else {
                    static const char* const kProperties[] = {"inertia", "strength", "damping", "mass",
                                                               "wind",    "gravity",  "mix"};
                    const auto* found = std::find(std::begin(kProperties), std::end(kProperties), property);
                    if (property == "reset") {
                        t.kind = K::physicsReset;
                        // A reset key has no values: its time is all it says, and readKeys() reads
                        // that.
                        read = readKeys(keys, t, there, [](const Json&, Key&) { return true; });
                    } else if (found != std::end(kProperties)) {
                        // The place in kProperties is added to physicsInertia, so "gravity", at 5,
                        // becomes the kind five after it. The list and that run of the enum have
                        // to keep the same order.
                        t.kind = static_cast<K>(static_cast<int>(K::physicsInertia) + (found - std::begin(kProperties)));
                        read = readValueKeys(keys, t, there, {{"value", 0}});
                    } else {
                        skip("physics " + property + " timelines");
                        continue;
                    }
                }
                if (!keep(read, t, animation))
                    return false;
            }
        }
        return true;
    }

    // Reads keys that rearrange the slots. The file gives a few moves, each a slot and a distance,
    // and drawOrderFrom() makes a whole order of them.
    bool readDrawOrder(const Json& keys, Animation& animation, const std::string& where)
    {
        Timeline timeline;
        timeline.kind = Timeline::Kind::drawOrder;
        const std::string at = where + ", drawOrder";
        const bool read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            const Json* offsets = member(json, "offsets", Json::value_t::array, at);
            if (IsWrong(offsets))
                return false;
            // A key without offsets leaves drawOrder as it was and does not count towards the
            // limit below.
            if (!offsets)
                return true;
            std::vector<std::pair<int, int>> moves;
            for (const Json& offset : *offsets) {
                if (!offset.is_object())
                    return fail(at + ": an offset is not an object");
                std::string slot_name;
                int by = 0;
                if (!text(offset, "slot", slot_name, at, true) || !integer(offset, "offset", 0, by, at))
                    return false;
                const int slot = slotIndex(slot_name);
                if (slot < 0)
                    return fail(at + ": slot " + slot_name + " does not exist");
                moves.emplace_back(slot, by);
            }
            // The sum runs over all animations, because it is a member of the Reader. With 200
            // slots, 1000 such keys come to 200,000 stored places, however few moves each of them
            // lists.
            _draw_order_slots += _data.slots.size();
            if (_draw_order_slots > kMaxDrawOrderSlots)
                return fail(at + ": draw orders of more than " + std::to_string(kMaxDrawOrderSlots) + " slots in all");
            std::string why;
            key.drawOrder = _data.drawOrderFrom(moves, why);
            // Failure shows in the text: as long as `why` stays empty the order is good.
            return why.empty() || fail(at + ": " + why);
        });
        return keep(read, timeline, animation);
    }

    // While readBones is running this finds just the bones before the current one, which is what
    // keeps parents ahead of their children. Gives -1 for an unknown name.
    int boneIndex(const std::string& name) const
    {
        const auto found = _bones.find(name);
        return found == _bones.end() ? -1 : found->second;
    }
    int slotIndex(const std::string& name) const
    {
        const auto found = _slots.find(name);
        return found == _slots.end() ? -1 : found->second;
    }

    // Not owned, and used only to look up regions in readPicture().
    const Atlas* _atlas;
    SkeletonData& _data;
    // Names to indices as read; the first of a name wins.
    std::unordered_map<std::string, int> _bones;
    std::unordered_map<std::string, int> _slots;
    // Filled in read() once their lists are complete, and empty before that. A lookup made too
    // early would find nothing.
    Names _skins, _events;
    // By kind: ik, transform, path, physics, as in indexConstraints() and constraintIndex().
    Names _constraints[4];
    // Slots of every draw-order key read so far: each key holds a whole order.
    std::size_t _draw_order_slots = 0;
    // Linked meshes waiting for their parents.
    struct Link {
        // The linking mesh is given by the index of its skin and slot, which are known when it is
        // read. The parent's skin and key stay names, since they may not have been read yet.
        std::size_t skin;
        int slot;
        std::string name, parentSkin, parent;
        bool timelines;
    };
    std::vector<Link> _links;
};

}  // namespace

// Gives the finished skeleton, or null with the reason in _error. Kinds that were skipped do not
// make it fail; they end up in a warning.
std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view json)
{
    // Cleared first, so that a message from an earlier call does not outlast a good read.
    _error.clear();
    if (json.size() > kMaxTextBytes) {
        _error = "skeleton text larger than 16 MiB";
        return nullptr;
    }
    // Checked on the raw text, before a tree is built from it. The size limit above comes first
    // and so also bounds the work of this scan.
    if (JsonNesting::DeeperThan(json, kMaxNesting)) {
        _error = "skeleton text nests deeper than " + std::to_string(kMaxNesting) + " levels";
        return nullptr;
    }
    Json root;
    // Covers the parsing only. read() is outside, so the Reader has to check a value's kind before
    // taking it; a type error thrown there would leave this function.
    try {
        root = OrderedJsonParser::Parse(json);
    } catch (const Json::exception& error) {
        // The parser quotes what it stopped at, which need not be UTF-8.
        _error = "the text is not JSON: " + Utf8::Encode(Utf8::DecodeEscaped(error.what()));
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    Reader reader(_atlas, *data);
    // Returning here drops the last pointer to the half-filled data, so no caller gets to see it.
    if (!reader.read(root)) {
        _error = reader.error;
        return nullptr;
    }
    if (!reader.skipped.empty()) {
        // A file of made-up keys names a few, not a line of megabytes.
        constexpr std::size_t kNamed = 20;
        std::string list;
        std::size_t named = 0;
        // The set is sorted, so the names come in alphabetical order, not in that of the file. The
        // loop stops when it meets the 21st.
        for (const std::string& item : reader.skipped) {
            if (named++ == kNamed)
                break;
            list += (list.empty() ? "" : ", ") + item;
        }
        // With 1000 names noted and 50 sightings beyond them, the line names 20 and ends in "and
        // 1030 more". With 20 or fewer in all, nothing is added.
        if (reader.skipped.size() + reader.skippedUnnoted > kNamed)
            list += " and " + std::to_string(reader.skipped.size() + reader.skippedUnnoted - kNamed) + " more";
        Console::Warning() << "skeleton: not read:" << list;
    }
    return data;
}

}  // namespace zav::Spine
