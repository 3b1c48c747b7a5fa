#include "Platform/Spine/SkeletonJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Platform/Console.h"
#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

using Json = nlohmann::json;

// One pass over the document. Every reader returns false after setting `error`.
class Reader {
public:
    Reader(const Atlas* atlas, SkeletonData& data) : _atlas(atlas), _data(data) {}

    std::string error;
    std::set<std::string> skipped;

    bool read(const Json& root)
    {
        if (!root.is_object())
            return fail("the document is not an object");
        for (const char* unplayed : {"ik", "transform", "path", "physics", "events"})
            if (root.contains(unplayed))
                skipped.insert(std::string(unplayed) == "events" ? "events" : std::string(unplayed) + " constraints");
        return readBones(root) && readSlots(root) && readSkins(root) && checkSetupAttachments() &&
               readAnimations(root);
    }

private:
    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    // An optional member of an expected kind; a present one of another kind fails.
    const Json* member(const Json& object, const char* key, Json::value_t kind, const std::string& where)
    {
        const auto found = object.find(key);
        if (found == object.end())
            return nullptr;
        const bool fits = kind == Json::value_t::number_float ? found->is_number() : found->type() == kind;
        if (!fits) {
            fail(where + ": " + key + " is not " + KindName(kind));
            return &Wrong();
        }
        return &*found;
    }

    static const Json& Wrong()
    {
        static const Json wrong = Json::value_t::discarded;
        return wrong;
    }
    static bool IsWrong(const Json* value) { return value == &Wrong(); }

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

    bool number(const Json& object, const char* key, float fallback, float& out, const std::string& where)
    {
        const Json* value = member(object, key, Json::value_t::number_float, where);
        if (IsWrong(value))
            return false;
        out = value ? value->get<float>() : fallback;
        if (!std::isfinite(out))
            return fail(where + ": " + key + " is not a finite number");
        return true;
    }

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

    bool color(const Json& object, const char* key, Color& out, const std::string& where)
    {
        std::string hex;
        if (!text(object, key, hex, where, false))
            return false;
        if (hex.empty())
            return true;
        float channels[4] = {1, 1, 1, 1};
        if (hex.size() != 8 && hex.size() != 6)
            return fail(where + ": " + key + " is not RRGGBBAA");
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            unsigned byte = 0;
            const char* start = hex.data() + i * 2;
            const auto [end, ec] = std::from_chars(start, start + 2, byte, 16);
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
        out = member(object, key, Json::value_t::array, "skeleton");
        if (IsWrong(out))
            return false;
        if (out && out->size() > kMaxItems)
            return fail("more than " + std::to_string(kMaxItems) + " " + what);
        return true;
    }

    bool readBones(const Json& root)
    {
        const Json* bones = nullptr;
        if (!list(root, "bones", bones, "bones"))
            return false;
        if (!bones)
            return true;
        for (const Json& bone : *bones) {
            if (!bone.is_object())
                return fail("a bone is not an object");
            BoneData data;
            if (!text(bone, "name", data.name, "bone", true))
                return false;
            const std::string where = "bone " + data.name;
            std::string parent;
            const bool has_parent = bone.contains("parent");
            if (!text(bone, "parent", parent, where, false))
                return false;
            if (has_parent) {
                // Only bones already read can be parents: no cycle and no bone of its own.
                data.parent = boneIndex(parent);
                if (data.parent < 0)
                    return fail(where + ": parent " + parent + " is not a bone listed before it");
            } else if (!_data.bones.empty()) {
                return fail(where + " has no parent; only the first bone may have none");
            }
            if (!number(bone, "length", 0, data.length, where) || !number(bone, "x", 0, data.x, where) ||
                !number(bone, "y", 0, data.y, where) || !number(bone, "rotation", 0, data.rotation, where) ||
                !number(bone, "scaleX", 1, data.scaleX, where) || !number(bone, "scaleY", 1, data.scaleY, where) ||
                !number(bone, "shearX", 0, data.shearX, where) || !number(bone, "shearY", 0, data.shearY, where))
                return false;
            for (const char* key : {"inherit", "transform"}) {
                std::string inherit;
                if (!text(bone, key, inherit, where, false))
                    return false;
                if (!inherit.empty() && inherit != "normal")
                    skipped.insert("bone inherit " + inherit + " (read as normal)");
            }
            _bones.emplace(data.name, static_cast<int>(_data.bones.size()));
            _data.bones.push_back(std::move(data));
        }
        return true;
    }

    bool readSlots(const Json& root)
    {
        const Json* slots = nullptr;
        if (!list(root, "slots", slots, "slots"))
            return false;
        if (!slots)
            return true;
        for (const Json& slot : *slots) {
            if (!slot.is_object())
                return fail("a slot is not an object");
            SlotData data;
            if (!text(slot, "name", data.name, "slot", true))
                return false;
            const std::string where = "slot " + data.name;
            std::string bone;
            if (!text(slot, "bone", bone, where, true))
                return false;
            data.bone = boneIndex(bone);
            if (data.bone < 0)
                return fail(where + ": bone " + bone + " does not exist");
            if (!color(slot, "color", data.color, where))
                return false;
            const auto attachment = slot.find("attachment");
            if (attachment != slot.end() && !attachment->is_null()) {
                if (!attachment->is_string())
                    return fail(where + ": attachment is not a text");
                data.attachment = attachment->get<std::string>();
            }
            std::string blend;
            if (!text(slot, "blend", blend, where, false))
                return false;
            if (blend.empty() || blend == "normal")
                data.blendMode = BlendMode_Normal;
            else if (blend == "additive")
                data.blendMode = BlendMode_Additive;
            else if (blend == "multiply")
                data.blendMode = BlendMode_Multiply;
            else if (blend == "screen")
                data.blendMode = BlendMode_Screen;
            else
                return fail(where + ": blend " + blend + " is not normal, additive, multiply or screen");
            if (slot.contains("dark"))
                skipped.insert("two-colour tint");
            _slots.emplace(data.name, static_cast<int>(_data.slots.size()));
            _data.slots.push_back(std::move(data));
        }
        _data.skin.resize(_data.slots.size());
        return true;
    }

    bool readSkins(const Json& root)
    {
        const Json* skins = nullptr;
        if (!list(root, "skins", skins, "skins"))
            return false;
        if (!skins)
            return true;
        std::size_t total = 0;
        for (const Json& skin : *skins) {
            if (!skin.is_object())
                return fail("a skin is not an object");
            std::string name;
            if (!text(skin, "name", name, "skin", true))
                return false;
            if (name != "default") {
                skipped.insert("skins other than default");
                continue;
            }
            const Json* slots = member(skin, "attachments", Json::value_t::object, "skin default");
            if (IsWrong(slots))
                return false;
            if (!slots)
                continue;
            for (const auto& [slot_name, attachments] : slots->items()) {
                const int slot = slotIndex(slot_name);
                if (slot < 0)
                    return fail("skin default: slot " + slot_name + " does not exist");
                if (!attachments.is_object())
                    return fail("skin default: slot " + slot_name + " is not an object");
                for (const auto& [attachment_name, attachment] : attachments.items()) {
                    if (++total > kMaxItems)
                        return fail("more than " + std::to_string(kMaxItems) + " attachments");
                    if (!readAttachment(slot, attachment_name, attachment))
                        return false;
                }
            }
        }
        return true;
    }

    bool readAttachment(int slot, const std::string& name, const Json& json)
    {
        const std::string where = "attachment " + name;
        if (!json.is_object())
            return fail(where + " is not an object");
        std::string type = "region";
        if (!text(json, "type", type, where, false))
            return false;
        if (type != "region" && type != "mesh") {
            skipped.insert(type + " attachments");
            return true;
        }
        if (json.contains("sequence")) {
            skipped.insert("sequences");
            return true;
        }
        Attachment a;
        a.name = name;
        std::string path = name;
        if (!text(json, "path", path, where, false) || !color(json, "color", a.color, where))
            return false;
        a.region = _atlas ? _atlas->findRegion(path) : nullptr;
        if (!a.region)
            return fail(where + ": region " + path + " is not in the atlas");
        if (type == "region") {
            a.type = Attachment::Type::region;
            if (!number(json, "x", 0, a.x, where) || !number(json, "y", 0, a.y, where) ||
                !number(json, "rotation", 0, a.rotation, where) || !number(json, "scaleX", 1, a.scaleX, where) ||
                !number(json, "scaleY", 1, a.scaleY, where) ||
                !number(json, "width", static_cast<float>(a.region->originalWidth), a.width, where) ||
                !number(json, "height", static_cast<float>(a.region->originalHeight), a.height, where))
                return false;
        } else if (!readMesh(json, a, where)) {
            return false;
        }
        _data.skin[static_cast<std::size_t>(slot)][name] = std::move(a);
        return true;
    }

    bool numbers(const Json& json, const char* key, std::vector<float>& out, const std::string& where)
    {
        const Json* values = member(json, key, Json::value_t::array, where);
        if (IsWrong(values))
            return false;
        if (!values)
            return fail(where + ": " + key + " is missing");
        out.reserve(values->size());
        for (const Json& value : *values) {
            if (!value.is_number() || !std::isfinite(value.get<float>()))
                return fail(where + ": " + key + " holds something that is not a number");
            out.push_back(value.get<float>());
        }
        return true;
    }

    bool readMesh(const Json& json, Attachment& a, const std::string& where)
    {
        a.type = Attachment::Type::mesh;
        std::vector<float> triangles;
        if (!numbers(json, "uvs", a.uvs, where) || !numbers(json, "vertices", a.vertices, where) ||
            !numbers(json, "triangles", triangles, where))
            return false;
        if (a.uvs.size() % 2 != 0)
            return fail(where + ": uvs are not pairs");
        const std::size_t count = a.vertexCount();
        if (count > kMaxMeshVertices)
            return fail(where + ": more than " + std::to_string(kMaxMeshVertices) + " vertices");
        if (a.vertices.size() != a.uvs.size()) {
            // Weighted: per vertex a bone count, then bone index, x, y and weight for each bone.
            a.weighted = true;
            const std::vector<float> raw = std::move(a.vertices);
            a.vertices.clear();
            std::size_t at = 0;
            for (std::size_t v = 0; v < count; ++v) {
                if (at >= raw.size())
                    return fail(where + ": vertices end early");
                const float bones = raw[at++];
                if (bones < 0 || bones != std::floor(bones) || at + static_cast<std::size_t>(bones) * 4 > raw.size())
                    return fail(where + ": vertices do not match the uvs");
                a.boneCounts.push_back(static_cast<int>(bones));
                for (int b = 0; b < static_cast<int>(bones); ++b, at += 4) {
                    const float bone = raw[at];
                    if (bone < 0 || bone != std::floor(bone) || bone >= static_cast<float>(_data.bones.size()))
                        return fail(where + ": vertex bone " + std::to_string(static_cast<long long>(bone)) + " does not exist");
                    a.weights.push_back({static_cast<int>(bone), raw[at + 1], raw[at + 2], raw[at + 3]});
                }
            }
            if (at != raw.size())
                return fail(where + ": vertices do not match the uvs");
        }
        if (triangles.size() % 3 != 0)
            return fail(where + ": triangles are not in threes");
        for (const float index : triangles) {
            if (index < 0 || index != std::floor(index) || index >= static_cast<float>(count))
                return fail(where + ": triangle index " + std::to_string(static_cast<long long>(index)) +
                            " is past its " + std::to_string(count) + " vertices");
            a.triangles.push_back(static_cast<uint16_t>(index));
        }
        if (json.contains("hull") && !json["hull"].is_number())
            return fail(where + ": hull is not a number");
        return true;
    }

    bool checkSetupAttachments()
    {
        for (std::size_t i = 0; i < _data.slots.size(); ++i) {
            const std::string& name = _data.slots[i].attachment;
            if (!name.empty() && !_data.getAttachment(static_cast<int>(i), name))
                return fail("slot " + _data.slots[i].name + ": attachment " + name + " is not in the default skin");
        }
        return true;
    }

    bool readAnimations(const Json& root)
    {
        const Json* animations = member(root, "animations", Json::value_t::object, "skeleton");
        if (IsWrong(animations))
            return false;
        if (!animations)
            return true;
        for (const auto& [name, json] : animations->items()) {
            const std::string where = "animation " + name;
            if (!json.is_object())
                return fail(where + " is not an object");
            auto animation = std::make_unique<Animation>();
            animation->name = name;
            for (const auto& [key, value] : json.items()) {
                bool read = true;
                if (key == "bones")
                    read = readBoneTimelines(value, *animation, where);
                else if (key == "slots")
                    read = readSlotTimelines(value, *animation, where);
                else if (key == "drawOrder" || key == "draworder")
                    read = readDrawOrder(value, *animation, where);
                else if (key == "deform" || key == "attachments")
                    skipped.insert("deform timelines");
                else if (key == "events")
                    skipped.insert("events");
                else
                    skipped.insert(key + " timelines");
                if (!read)
                    return false;
            }
            for (const Timeline& timeline : animation->timelines)
                if (!timeline.keys.empty())
                    animation->duration = std::max(animation->duration, timeline.keys.back().time);
            _data.animations.push_back(std::move(animation));
        }
        return true;
    }

    // The keys of one timeline; `fill` reads a key's own values.
    template <typename Fill>
    bool readKeys(const Json& keys, Timeline& timeline, const std::string& where, Fill fill)
    {
        if (!keys.is_array())
            return fail(where + " is not an array of keys");
        for (const Json& json : keys) {
            if (!json.is_object())
                return fail(where + ": a key is not an object");
            Key key;
            if (!number(json, "time", 0, key.time, where) || !fill(json, key))
                return false;
            if (!timeline.keys.empty() && key.time < timeline.keys.back().time)
                return fail(where + ": keys are out of time order");
            const auto curve = json.find("curve");
            if (curve != json.end()) {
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

    bool readBoneTimelines(const Json& bones, Animation& animation, const std::string& where)
    {
        if (!bones.is_object())
            return fail(where + ": bones is not an object");
        for (const auto& [bone_name, timelines] : bones.items()) {
            const int bone = boneIndex(bone_name);
            if (bone < 0)
                return fail(where + ": bone " + bone_name + " does not exist");
            if (!timelines.is_object())
                return fail(where + ": bone " + bone_name + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                Timeline timeline;
                timeline.target = bone;
                const std::string at = where + ", bone " + bone_name + ", " + kind;
                float fallback = 0;
                if (kind == "rotate")
                    timeline.kind = Timeline::Kind::rotate;
                else if (kind == "translate")
                    timeline.kind = Timeline::Kind::translate;
                else if (kind == "scale") {
                    timeline.kind = Timeline::Kind::scale;
                    fallback = 1;
                } else if (kind == "shear")
                    timeline.kind = Timeline::Kind::shear;
                else {
                    skipped.insert("bone " + kind + " timelines");
                    continue;
                }
                const bool rotate = timeline.kind == Timeline::Kind::rotate;
                const bool read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                    if (rotate)
                        return number(json, "value", 0, key.values[0], at);
                    return number(json, "x", fallback, key.values[0], at) &&
                           number(json, "y", fallback, key.values[1], at);
                });
                if (!read)
                    return false;
                animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    bool readSlotTimelines(const Json& slots, Animation& animation, const std::string& where)
    {
        if (!slots.is_object())
            return fail(where + ": slots is not an object");
        for (const auto& [slot_name, timelines] : slots.items()) {
            const int slot = slotIndex(slot_name);
            if (slot < 0)
                return fail(where + ": slot " + slot_name + " does not exist");
            if (!timelines.is_object())
                return fail(where + ": slot " + slot_name + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                Timeline timeline;
                timeline.target = slot;
                const std::string at = where + ", slot " + slot_name + ", " + kind;
                bool read = true;
                if (kind == "rgba") {
                    timeline.kind = Timeline::Kind::rgba;
                    read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                        if (!json.contains("color"))
                            return fail(at + ": color is missing");
                        Color c;
                        if (!color(json, "color", c, at))
                            return false;
                        key.values = {c.r, c.g, c.b, c.a};
                        return true;
                    });
                } else if (kind == "attachment") {
                    timeline.kind = Timeline::Kind::attachment;
                    read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
                        const auto name = json.find("name");
                        if (name == json.end() || name->is_null())
                            return true;
                        if (!name->is_string())
                            return fail(at + ": name is not a text");
                        key.name = name->get<std::string>();
                        key.hasName = true;
                        if (!_data.getAttachment(slot, key.name))
                            return fail(at + ": attachment " + key.name + " is not in the default skin");
                        return true;
                    });
                } else {
                    skipped.insert("slot " + kind + " timelines");
                    continue;
                }
                if (!read)
                    return false;
                animation.timelines.push_back(std::move(timeline));
            }
        }
        return true;
    }

    bool readDrawOrder(const Json& keys, Animation& animation, const std::string& where)
    {
        Timeline timeline;
        timeline.kind = Timeline::Kind::drawOrder;
        const std::string at = where + ", drawOrder";
        const int count = static_cast<int>(_data.slots.size());
        const bool read = readKeys(keys, timeline, at, [&](const Json& json, Key& key) {
            const Json* offsets = member(json, "offsets", Json::value_t::array, at);
            if (IsWrong(offsets))
                return false;
            if (!offsets)
                return true;
            // Moved slots go to their new places; the others keep their order in the gaps.
            std::vector<int> order(static_cast<std::size_t>(count), -1);
            std::vector<int> unchanged;
            int original = 0;
            for (const Json& offset : *offsets) {
                if (!offset.is_object())
                    return fail(at + ": an offset is not an object");
                std::string slot_name;
                float by = 0;
                if (!text(offset, "slot", slot_name, at, true) || !number(offset, "offset", 0, by, at))
                    return false;
                const int slot = slotIndex(slot_name);
                if (slot < 0)
                    return fail(at + ": slot " + slot_name + " does not exist");
                if (slot < original)
                    return fail(at + ": offsets are not in slot order");
                while (original != slot)
                    unchanged.push_back(original++);
                const long target = original + std::lround(by);
                if (target < 0 || target >= count || order[static_cast<std::size_t>(target)] != -1)
                    return fail(at + ": slot " + slot_name + " moves outside the order");
                order[static_cast<std::size_t>(target)] = original++;
            }
            while (original < count)
                unchanged.push_back(original++);
            for (int i = count - 1; i >= 0; --i)
                if (order[static_cast<std::size_t>(i)] == -1) {
                    order[static_cast<std::size_t>(i)] = unchanged.back();
                    unchanged.pop_back();
                }
            key.drawOrder = std::move(order);
            return true;
        });
        if (!read)
            return false;
        animation.timelines.push_back(std::move(timeline));
        return true;
    }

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

    const Atlas* _atlas;
    SkeletonData& _data;
    // Names to indices as read; the first of a name wins.
    std::unordered_map<std::string, int> _bones;
    std::unordered_map<std::string, int> _slots;
};

}  // namespace

std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view json)
{
    _error.clear();
    if (json.size() > kMaxTextBytes) {
        _error = "skeleton text larger than 16 MiB";
        return nullptr;
    }
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded()) {
        _error = "the text is not JSON";
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    Reader reader(_atlas, *data);
    if (!reader.read(root)) {
        _error = reader.error;
        return nullptr;
    }
    if (!reader.skipped.empty()) {
        std::string list;
        for (const std::string& item : reader.skipped)
            list += (list.empty() ? "" : ", ") + item;
        Console::Warning() << "skeleton: not read:" << list;
    }
    return data;
}

}  // namespace zav::Spine
