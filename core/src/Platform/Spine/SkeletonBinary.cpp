/*
 * Turns the bytes of a binary skeleton of version 4.2 into a SkeletonData, or into an error text
 * and a null result. BinaryReader walks the buffer once, front to back, and fills the tables of
 * the SkeletonData as it goes; later blocks refer to earlier ones by index, so the order of the
 * reading steps is fixed. All readers share one ByteCursor: a problem is recorded on it with fail,
 * and loops and callers stop when ok() turns false. Since nothing marks where a field begins, each
 * one has to be consumed, even when its value is dropped, or what follows is read from the wrong
 * place.
 */
#include "Platform/Spine/SkeletonBinary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <initializer_list>
#include <iterator>

#include "Platform/Spine/ByteCursor.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

// The fewest bytes an item of a list can take, so a count is refused before anything is allocated
// for what the file cannot hold.
constexpr std::size_t kBoneBytes = 35, kSlotBytes = 12, kConstraintBytes = 4, kPhysicsBytes = 26, kEntryBytes = 2,
                      kAttachmentBytes = 2, kEventBytes = 8, kAnimationBytes = 11, kTimelineBytes = 3, kIndexBytes = 1;

// One pass over the blocks in file order. Each reader returns whether the cursor is still sound.
class BinaryReader {
public:
    // Holds references to the data and the cursor, so both must outlive the reader.
    BinaryReader(const Atlas* atlas, SkeletonData& data, ByteCursor& in) : _atlas(atlas), _data(data), _in(in) {}

    // True when the whole buffer was read and understood. After a false result the data may be
    // half filled and should be dropped, as readSkeletonData does.
    bool read()
    {
        // The || chain stops at the first step that fails. Its order also serves the lookups:
        // slots need bones, constraints need bones and slots, skins need constraints, and
        // animations need everything before them. linkMeshes and checkSetupAttachments consume no
        // bytes; they wait for the last skin because a parent mesh or a setup attachment may stand
        // in any of them.
        if (!readHeader() || !readStrings() || !readBones() || !readSlots() || !readIk() || !readTransforms() ||
            !readPaths() || !readPhysics() || !readSkins() || !linkMeshes() || !checkSetupAttachments() ||
            !readEvents() || !readAnimations())
            return false;
        // Clears the place first, so that a message about leftover bytes does not name the last
        // animation item. Leftover bytes fail the read even though each block parsed.
        _in.at("");
        if (_in.left() > 0)
            _in.fail(std::to_string(_in.left()) + (_in.left() == 1 ? " byte" : " bytes") + " after the last animation");
        return _in.ok();
    }

private:
    using K = Timeline::Kind;

    // Returns false so that a bool reader can end with "return fail(...)". Callbacks ignore the
    // result and just return; their loops then see ok() false.
    bool fail(const std::string& why)
    {
        _in.fail(why);
        return false;
    }

    // An index into a table of `size` items of the kind `what` ("bone", "slot"…).
    int index(const char* what, std::size_t size, const char* kind)
    {
        // With a size of 3 the values 0 to 2 pass; with an empty table none does. The comparison
        // is done unsigned, before the cast to int.
        const std::uint32_t i = _in.varint(what);
        if (_in.ok() && i >= size)
            fail(std::string(what) + " index " + std::to_string(i) + " past the " + std::to_string(size) + " " + kind);
        // A failed read gives 0, which is still out of range for an empty table. Check ok() before
        // using the result as a subscript.
        return _in.ok() ? static_cast<int>(i) : 0;
    }
    int bone(const char* what) { return index(what, _data.bones.size(), "bones"); }
    int slot(const char* what) { return index(what, _data.slots.size(), "slots"); }

    // A whole number the data model keeps as int.
    int whole(const char* what)
    {
        // A varint can carry a full unsigned 32-bit value, and anything above 2147483647 would
        // turn negative in the cast below.
        const std::uint32_t value = _in.varint(what);
        if (value > static_cast<std::uint32_t>(INT_MAX))
            fail(std::string(what) + " " + std::to_string(value) + " is out of range");
        return static_cast<int>(value);
    }

    // A string that must be present. A null string fails, while an empty one is accepted; after a
    // failure the result is empty, so callers rely on ok() and not on the text.
    std::string name(const char* what)
    {
        std::optional<std::string> value = _in.text(what);
        if (_in.ok() && !value)
            fail(std::string(what) + " is missing");
        return value.value_or("");
    }

    // An entry of the string table; null for 0.
    const std::string* ref(const char* what)
    {
        // Entries are stored one past their index: 1 is the first string, and 0 stands for no
        // string.
        const std::uint32_t k = _in.varint(what);
        if (!_in.ok() || k == 0)
            return nullptr;
        if (k - 1 >= _strings.size()) {
            fail(std::string(what) + ": string index " + std::to_string(k - 1) + " past the " +
                 std::to_string(_strings.size()) + " strings");
            return nullptr;
        }
        // The pointer leads into _strings, which does not change once readStrings is done, so it
        // stays good for the rest of the pass.
        return &_strings[k - 1];
    }
    // The fallback stands in for a stored 0 and also for a failed read; ok() tells the two apart.
    std::string refOr(const char* what, const std::string& fallback)
    {
        const std::string* value = ref(what);
        return value ? *value : fallback;
    }
    const std::string& requiredRef(const char* what)
    {
        // The result is a reference, so the failure case needs a string that outlives the call.
        static const std::string none;
        const std::string* value = ref(what);
        if (_in.ok() && !value)
            fail(std::string(what) + " is missing");
        return value ? *value : none;
    }

    // 0xRRGGBBAA.
    Color rgba(const char* what)
    {
        // Made unsigned before shifting, so a red of 0x80 or more does not drag sign bits along.
        // 0xFF8000FF gives red 1, green 128/255 or about 0.5, blue 0 and alpha 1.
        const auto v = static_cast<std::uint32_t>(_in.int32(what));
        return {static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
                static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
    }

    // Builds the place shown in messages, such as "bone 3 'arm'", or "bone 3" while the name is
    // not read yet.
    std::string where(const char* kind, std::size_t i, const std::string& named = {})
    {
        return std::string(kind) + " " + std::to_string(i) + (named.empty() ? "" : " '" + named + "'");
    }

    // The items of a list block: its count, then read(i) for each while the bytes stay sound.
    template <typename Read>
    bool eachItem(const char* list, std::size_t itemBytes, Read read)
    {
        // A callback that fails simply returns, and the loop ends because ok() is then false.
        _in.at(list);
        const std::size_t n = _in.count(list, itemBytes, kMaxItems);
        for (std::size_t i = 0; i < n && _in.ok(); ++i)
            read(i);
        return _in.ok();
    }

    bool readHeader()
    {
        // The header also decides the layout of later blocks: the nonessential flag read here adds
        // fields to bones, slots, skins, attachments and meshes.
        _in.at("header");
        std::array<unsigned char, 8> hash{};
        for (unsigned char& b : hash)
            b = _in.byte("the hash");
        // A hash of eight zero bytes counts as no hash and leaves the text empty.
        if (std::any_of(hash.begin(), hash.end(), [](unsigned char b) { return b != 0; }))
            _data.hash = Base64(hash);
        const std::optional<std::string> version = _in.text("the version");
        if (!_in.ok())
            return false;
        if (!version)
            return fail("the version is missing");
        // rfind with position 0 tests for a prefix. "4.2" and "4.2.10" pass; "4.20" does not,
        // because its fourth character is not a dot. This comes before the other fields, since
        // their layout is tied to the version.
        if (version->rfind("4.2", 0) != 0 || (version->size() > 3 && (*version)[3] != '.')) {
            // Named as found, but no more of it than a version takes: the bytes may be anything.
            std::string shown = version->substr(0, 20);
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                    c = '?';
            return fail("version '" + shown + (version->size() > 20 ? "…" : "") +
                        "' is not read; only version 4.2 skeletons are");
        }
        _data.version = *version;
        _data.x = _in.number("x");
        _data.y = _in.number("y");
        _data.width = _in.number("width");
        _data.height = _in.number("height");
        _data.referenceScale = _in.number("referenceScale");
        // Kept for the whole pass. With the flag clear, the optional fields are absent from the
        // file rather than zero, so reading them anyway would shift everything after them.
        _nonessential = _in.boolean("the nonessential flag");
        if (_nonessential) {
            _data.fps = _in.number("fps");
            _data.images = _in.text("images").value_or("");
            _data.audio = _in.text("audio").value_or("");
        }
        // The default skin always takes index 0, whether or not the file has one. readSlots sizes
        // its table through front(), and readSkins fills it as skin 0.
        _data.skins.push_back({"default", {}, {}, {}});
        return _in.ok();
    }

    // Eight bytes are 64 bits: ten digits of six bits, then four bits left over, which are padded
    // with two zero bits into an eleventh digit. No '=' signs are added.
    static std::string Base64(const std::array<unsigned char, 8>& bytes)
    {
        static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::uint32_t bits = 0;
        int held = 0;
        for (const unsigned char b : bytes) {
            // Old high bits may fall off the top; only the lowest `held` bits still matter, and
            // there are never more than 12 of them.
            bits = (bits << 8) | b;
            held += 8;
            while (held >= 6) {
                held -= 6;
                out += kDigits[(bits >> held) & 63];
            }
        }
        if (held > 0)
            out += kDigits[(bits << (6 - held)) & 63];
        return out;
    }

    // Has to finish before anything calls ref. A null entry is refused, so a pointer from ref
    // always stands for a real string.
    bool readStrings()
    {
        _in.at("string table");
        // The count is checked against the bytes left, at least one a string, before the reserve
        // below allocates for it.
        const std::size_t n = _in.count("strings", 1, kMaxItems * 4);
        _strings.reserve(n);
        for (std::size_t i = 0; i < n && _in.ok(); ++i) {
            std::optional<std::string> value = _in.text("a string");
            if (_in.ok() && !value)
                return fail("string " + std::to_string(i) + " is null");
            _strings.push_back(value.value_or(""));
        }
        return _in.ok();
    }

    bool readBones()
    {
        // The place is set twice for each bone: by number while the name is read, then with the
        // name, so later messages can show both. Slots, constraints, skins and events do the same.
        return eachItem("bones", kBoneBytes, [&](std::size_t i) {
            _in.at(where("bone", i));
            BoneData b;
            b.name = name("its name");
            _in.at(where("bone", i, b.name));
            // The first bone has no parent field in the file, so nothing may be read for it.
            if (i > 0) {
                // Only bones read before can be parents: no cycle and no bone of its own.
                b.parent = index("parent", i, "bones before it");
            }
            b.rotation = _in.number("rotation");
            b.x = _in.number("x");
            b.y = _in.number("y");
            b.scaleX = _in.number("scaleX");
            b.scaleY = _in.number("scaleY");
            b.shearX = _in.number("shearX");
            b.shearY = _in.number("shearY");
            b.length = _in.number("length");
            b.inherit = inherit();
            b.skinRequired = _in.boolean("the skin flag");
            // Colour, icon and visible flag are consumed and dropped; they are here only to bring
            // the cursor to the next bone.
            if (_nonessential) {
                _in.skip(4, "the colour");
                _in.text("the icon");
                _in.boolean("the visible flag");
            }
            _data.bones.push_back(std::move(b));
        });
    }

    // Shared by the setup pose of a bone and by the keys of inherit timelines. The code is checked
    // before the cast, with noScaleOrReflection as the highest accepted, so the enum's numbering
    // has to match the file's codes.
    Inherit inherit()
    {
        const std::uint8_t code = _in.byte("inherit");
        if (_in.ok() && code > static_cast<std::uint8_t>(Inherit::noScaleOrReflection))
            fail("inherit code " + std::to_string(code) + " is not known");
        return _in.ok() ? static_cast<Inherit>(code) : Inherit::normal;
    }

    bool readSlots()
    {
        const bool read = eachItem("slots", kSlotBytes, [&](std::size_t i) {
            _in.at(where("slot", i));
            SlotData s;
            s.name = name("its name");
            _in.at(where("slot", i, s.name));
            s.bone = bone("bone");
            s.color = rgba("colour");
            // All bits set means the slot has no dark colour. Otherwise the top byte is ignored
            // and alpha is 1: 0x00FF0000 gives a pure red.
            const auto dark = static_cast<std::uint32_t>(_in.int32("dark colour"));
            if (dark != 0xFFFFFFFFu) {
                s.hasDark = true;
                s.dark = {static_cast<float>((dark >> 16) & 0xFF) / 255.0f, static_cast<float>((dark >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(dark & 0xFF) / 255.0f, 1};
            }
            s.attachment = refOr("attachment", "");
            // Range-checked while still a plain number, so that the cast below cannot yield a
            // blend mode without a name.
            const std::uint32_t blend = _in.varint("blend mode");
            if (_in.ok() && blend > BlendMode_Screen) {
                fail("blend mode " + std::to_string(blend) + " is not normal, additive, multiply or screen");
                return;
            }
            s.blendMode = static_cast<BlendMode>(blend);
            if (_nonessential)
                _in.boolean("the visible flag");
            _data.slots.push_back(std::move(s));
        });
        // One attachment table per slot, made as soon as the slot count is known. readAttachment
        // later indexes it by slot without growing it.
        _data.skins.front().attachments.resize(_data.slots.size());
        return read;
    }

    // The constrained bones: one at least.
    std::vector<int> constrained()
    {
        // Sized from the count first, then each element is overwritten by an index read from the
        // file.
        std::vector<int> bones(_in.count("bones", kIndexBytes, kMaxItems));
        if (_in.ok() && bones.empty())
            fail("bones are missing");
        for (int& b : bones)
            b = bone("bone");
        return bones;
    }

    // Name and order, the head every constraint kind shares.
    template <typename Data>
    Data constraintHead(const char* kind, std::size_t i)
    {
        // Works for any data struct with a name and a whole-number order. The caller carries on
        // with the fields of its own kind, from the byte after the order.
        Data d;
        _in.at(where(kind, i));
        d.name = name("its name");
        _in.at(where(kind, i, d.name));
        d.order = whole("order");
        return d;
    }

    bool readIk()
    {
        return eachItem("ik constraints", kConstraintBytes, [&](std::size_t i) {
            auto d = constraintHead<IkConstraintData>("ik constraint", i);
            d.bones = constrained();
            d.target = bone("target");
            // Bits 32 and 64 share the mix: neither gives 0, 32 alone gives 1 with no bytes
            // stored, and both mean a number follows. Flags of 98 (64 + 32 + 2) mean a positive
            // bend, no compress or stretch, and a mix read from the file.
            const std::uint8_t flags = _in.byte("flags");
            d.skinRequired = flags & 1;
            d.bendDirection = flags & 2 ? 1 : -1;
            d.compress = flags & 4;
            d.stretch = flags & 8;
            d.uniform = flags & 16;
            d.mix = flags & 32 ? (flags & 64 ? _in.number("mix") : 1.0f) : 0.0f;
            d.softness = flags & 128 ? _in.number("softness") : 0.0f;
            // The checks below use a bone index as a subscript, and after a failed read that index
            // is a placeholder 0.
            if (!_in.ok())
                return;
            if (d.bones.size() > 2) {
                fail("more than two bones");
                return;
            }
            // The order of the pair matters: the parent comes first and its direct child second. A
            // grandchild, or the two the other way round, is refused.
            if (d.bones.size() == 2 && _data.bones[static_cast<std::size_t>(d.bones[1])].parent != d.bones[0]) {
                fail("its second bone is not the child of its first");
                return;
            }
            // The bend has no effect on one bone; the tool leaves its bit clear where the JSON form
            // gives the default, so both forms read alike.
            if (d.bones.size() == 1)
                d.bendDirection = 1;
            _data.ikConstraints.push_back(std::move(d));
        });
    }

    bool readTransforms()
    {
        return eachItem("transform constraints", kConstraintBytes, [&](std::size_t i) {
            // Two flag bytes announce which numbers are stored, so a constraint with few offsets
            // and mixes takes few bytes.
            auto d = constraintHead<TransformConstraintData>("transform constraint", i);
            d.bones = constrained();
            d.target = bone("target");
            // A clear bit is 0, the mixes too.
            const std::uint8_t a = _in.byte("flags");
            d.skinRequired = a & 1;
            d.local = a & 2;
            d.relative = a & 4;
            // Moves the cursor only when the bit is set. The calls below therefore have to stay in
            // file order; swapping two of them would swap their values.
            const auto optional = [&](std::uint8_t flags, int bit, const char* what) {
                return flags & bit ? _in.number(what) : 0.0f;
            };
            d.offsetRotation = optional(a, 8, "rotation");
            d.offsetX = optional(a, 16, "x");
            d.offsetY = optional(a, 32, "y");
            d.offsetScaleX = optional(a, 64, "scaleX");
            d.offsetScaleY = optional(a, 128, "scaleY");
            // Stands after the offsets announced by the first flag byte, so it cannot be read
            // together with it. Its lowest bit still belongs to an offset, shearY; the next six
            // are the mixes.
            const std::uint8_t b = _in.byte("mix flags");
            d.offsetShearY = optional(b, 1, "shearY");
            d.mixRotate = optional(b, 2, "mixRotate");
            d.mixX = optional(b, 4, "mixX");
            d.mixY = optional(b, 8, "mixY");
            d.mixScaleX = optional(b, 16, "mixScaleX");
            d.mixScaleY = optional(b, 32, "mixScaleY");
            d.mixShearY = optional(b, 64, "mixShearY");
            _data.transformConstraints.push_back(std::move(d));
        });
    }

    bool readPaths()
    {
        return eachItem("path constraints", kConstraintBytes, [&](std::size_t i) {
            auto d = constraintHead<PathConstraintData>("path constraint", i);
            d.skinRequired = _in.boolean("the skin flag");
            d.bones = constrained();
            // The target is a slot and not a bone, unlike the ik and transform constraints.
            d.target = slot("target slot");
            // Packed fields: bit 0 is the position mode, bits 1 and 2 the spacing mode, bits 3 and
            // 4 the rotate mode, and bit 7 says that a rotation follows. 0x8A gives position 0,
            // spacing 1, rotate 1 and a stored rotation.
            const std::uint8_t modes = _in.byte("modes");
            // Two bits can hold 0 to 3 but only three rotate modes exist, so 3 is refused before
            // the cast.
            if (_in.ok() && ((modes >> 3) & 3) == 3) {
                fail("rotate mode 3 is not known");
                return;
            }
            d.positionMode = static_cast<PathConstraintData::Position>(modes & 1);
            d.spacingMode = static_cast<PathConstraintData::Spacing>((modes >> 1) & 3);
            d.rotateMode = static_cast<PathConstraintData::Rotate>((modes >> 3) & 3);
            d.offsetRotation = modes & 128 ? _in.number("rotation") : 0.0f;
            d.position = _in.number("position");
            d.spacing = _in.number("spacing");
            d.mixRotate = _in.number("mixRotate");
            d.mixX = _in.number("mixX");
            d.mixY = _in.number("mixY");
            _data.pathConstraints.push_back(std::move(d));
        });
    }

    bool readPhysics()
    {
        return eachItem("physics constraints", kPhysicsBytes, [&](std::size_t i) {
            auto d = constraintHead<PhysicsConstraintData>("physics constraint", i);
            d.bone = bone("bone");
            // Bits 2 to 32 each announce a stored channel, which is 0 when absent. A missing limit
            // is 5000 instead, and a missing mass inverse is 1.
            const std::uint8_t a = _in.byte("flags");
            d.skinRequired = a & 1;
            d.x = a & 2 ? _in.number("x") : 0.0f;
            d.y = a & 4 ? _in.number("y") : 0.0f;
            d.rotate = a & 8 ? _in.number("rotate") : 0.0f;
            d.scaleX = a & 16 ? _in.number("scaleX") : 0.0f;
            d.shearX = a & 32 ? _in.number("shearX") : 0.0f;
            d.limit = a & 64 ? _in.number("limit") : 5000.0f;
            const std::uint8_t fps = _in.byte("fps");
            if (_in.ok() && fps == 0) {
                fail("fps is 0");
                return;
            }
            // Steps per second become the length of one step: 60 gives about 0.0167. A sound 0 was
            // refused above; the fallback to 1 avoids dividing by zero when the byte itself could
            // not be read.
            d.step = 1.0 / (fps ? fps : 1);
            d.inertia = _in.number("inertia");
            d.strength = _in.number("strength");
            d.damping = _in.number("damping");
            d.massInverse = a & 128 ? _in.number("mass inverse") : 1.0f;
            d.wind = _in.number("wind");
            d.gravity = _in.number("gravity");
            // Bit n sets global[n], counted from the lowest. The top bit is apart from these: it
            // announces a stored mix, and without it the mix is 1.
            const std::uint8_t b = _in.byte("global flags");
            for (std::size_t bit = 0; bit < d.global.size(); ++bit)
                d.global[bit] = b & (1u << bit);
            d.mix = b & 128 ? _in.number("mix") : 1.0f;
            _data.physicsConstraints.push_back(std::move(d));
        });
    }

    bool readSkins()
    {
        _in.at("default skin");
        const std::size_t slots = _in.count("slot entries", kEntryBytes, kMaxItems);
        // The default skin is stored without name, bones or constraints, and zero entries mean the
        // file has none. _skins then leaves it out: with two named skins it becomes {1, 2}, so the
        // file's skin 0 is skins[1]; with a default skin it is {0, 1, 2}.
        if (slots > 0) {
            _skins.push_back(0);
            readSkinSlots(0, slots);
        }
        _in.at("skins");
        const std::size_t n = _in.count("skins", 6, kMaxItems);
        for (std::size_t i = 0; i < n && _in.ok(); ++i) {
            _in.at(where("skin", i));
            const std::string skin_name = name("its name");
            _in.at(where("skin", i, skin_name));
            // As in the JSON form, a skin named "default" is the default skin.
            std::size_t s = 0;
            if (skin_name != "default") {
                // Each skin gets a table as long as the slot list, so a few bytes a skin could ask
                // for a great deal of memory. The product of skins and slots is capped before the
                // new one is added; the default skin counts too.
                if ((_data.skins.size() + 1) * _data.slots.size() > kMaxSkinSlots)
                    return fail("more than " + std::to_string(kMaxSkinSlots) + " slots in all skins");
                s = _data.skins.size();
                _data.skins.push_back({skin_name, {}, {}, {}});
                _data.skins.back().attachments.resize(_data.slots.size());
            }
            _skins.push_back(s);
            // This reference holds for the rest of the round, since skins grows only at the top of
            // the loop. Do not add a skin further down.
            Skin& skin = _data.skins[s];
            if (_nonessential)
                _in.skip(4, "the colour");
            std::vector<int> bones(_in.count("bones", kIndexBytes, kMaxItems));
            for (int& b : bones)
                b = bone("bone");
            // Appended rather than assigned, because a skin named "default" leads back to skin 0
            // and may add to what it already has.
            skin.bones.insert(skin.bones.end(), bones.begin(), bones.end());
            readSkinConstraints(skin, _data.ikConstraints, "ik constraint", "ik constraints");
            readSkinConstraints(skin, _data.transformConstraints, "transform constraint", "transform constraints");
            readSkinConstraints(skin, _data.pathConstraints, "path constraint", "path constraints");
            readSkinConstraints(skin, _data.physicsConstraints, "physics constraint", "physics constraints");
            readSkinSlots(s, _in.count("slot entries", kEntryBytes, kMaxItems));
        }
        return _in.ok();
    }

    template <typename List>
    void readSkinConstraints(Skin& skin, const List& list, const char* what, const char* kind)
    {
        // Indices are turned into names at once, and the four constraint kinds end up in the same
        // list of the skin.
        const std::size_t n = _in.count(kind, kIndexBytes, kMaxItems);
        for (std::size_t i = 0; i < n && _in.ok(); ++i) {
            const int c = index(what, list.size(), kind);
            if (_in.ok())
                skin.constraints.push_back(list[static_cast<std::size_t>(c)].name);
        }
    }

    void readSkinSlots(std::size_t skin, std::size_t slots)
    {
        // The loops below overwrite the place with slot and attachment names, so the skin's own
        // place is saved and put back for each entry.
        const std::string skin_where = _in.where();
        for (std::size_t e = 0; e < slots && _in.ok(); ++e) {
            _in.at(skin_where);
            const int s = slot("slot");
            const std::size_t n = _in.count("attachments", kAttachmentBytes, kMaxItems);
            for (std::size_t i = 0; i < n && _in.ok(); ++i) {
                // Counted over all skins of the file, not per slot or skin, and before the
                // attachment is built. An attachment that replaces another of the same key counts
                // as well.
                if (++_attachments > kMaxItems) {
                    fail("more than " + std::to_string(kMaxItems) + " attachments");
                    return;
                }
                _in.at(skin_where + ", slot " + _data.slots[static_cast<std::size_t>(s)].name);
                const std::string key = requiredRef("attachment key");
                if (!_in.ok())
                    return;
                _in.at("attachment " + key);
                readAttachment(skin, s, key);
            }
        }
    }

    // The regions a region or mesh shows; a sequence block first when its flag is set.
    void readPicture(Attachment& a, bool sequence)
    {
        // Without the flag nothing is stored and hasSequence is left as it was, which makes
        // readAttachmentTimeline refuse sequence keys for this attachment.
        if (sequence) {
            Sequence& s = a.sequence;
            s.count = whole("sequence count");
            s.start = whole("sequence start");
            s.digits = whole("sequence digits");
            s.setupIndex = whole("sequence setup index");
            if (!_in.ok())
                return;
            // Bounds the file's numbers before findRegions works with them: at least one frame, at
            // most nine digits, and a start of up to 1000000.
            if (s.count <= 0 || static_cast<std::size_t>(s.count) > kMaxItems || s.digits > 9 || s.start > 1000000) {
                fail("sequence count, start or digits out of range");
                return;
            }
            a.hasSequence = true;
        }
    }
    // Call it after readPicture, once path and sequence are known. It does nothing after a failed
    // read, so a half-read path is not reported as a missing region.
    void findRegions(Attachment& a)
    {
        std::string missing;
        if (_in.ok() && !a.findRegions(_atlas, missing))
            fail("region " + missing + " is not in the atlas");
    }

    // Plain (x, y) pairs, or per vertex its bones with their weights.
    void readVertices(Attachment& a, bool weighted, std::size_t count)
    {
        a.vertexCount = static_cast<int>(count);
        a.weighted = weighted;
        if (!weighted) {
            // A plain vertex is two floats, 8 bytes: 100 vertices need 800 bytes left. Checked
            // before the resize, since vertexCount does not compare the count with the bytes left.
            if (count * 8 > _in.left()) {
                fail(std::to_string(count) + " vertices cannot fit in the " + std::to_string(_in.left()) +
                     " bytes left");
                return;
            }
            a.vertices.resize(count * 2);
            for (float& v : a.vertices)
                v = _in.number("a vertex");
            return;
        }
        // A weighted vertex takes at least one byte, its bone count, so this is the most that can
        // be ruled out up front. The weights themselves grow as they are read.
        if (count > _in.left()) {
            fail(std::to_string(count) + " vertices cannot fit in the " + std::to_string(_in.left()) + " bytes left");
            return;
        }
        a.boneCounts.reserve(count);
        for (std::size_t v = 0; v < count && _in.ok(); ++v) {
            // 13 is the least a weight takes: one byte for the bone index and three floats.
            const std::size_t bones = _in.count("vertex bones", 13, kMaxItems);
            // boneCounts says how many entries of weights belong to each vertex in turn. Counts of
            // 2 and 1 mean that weights 0 and 1 move vertex 0, and weight 2 moves vertex 1.
            a.boneCounts.push_back(static_cast<int>(bones));
            for (std::size_t b = 0; b < bones && _in.ok(); ++b) {
                Attachment::Weight w;
                w.bone = bone("vertex bone");
                w.x = _in.number("a vertex");
                w.y = _in.number("a vertex");
                w.weight = _in.number("a weight");
                a.weights.push_back(w);
            }
        }
    }
    std::size_t vertexCount()
    {
        // Asks for zero bytes an item because the size of a vertex depends on whether it is
        // weighted; readVertices, which knows that, makes the check.
        return _in.count("vertices", 0, kMaxMeshVertices);
    }

    void readAttachment(std::size_t skin, int slot_index, const std::string& key)
    {
        const std::uint8_t flags = _in.byte("flags");
        // The low three bits are the type and bit 8 a separate name. The higher bits change
        // meaning with the type: 16 is a path name for pictures, weights for bounding boxes and
        // clipping, and a closed curve for paths.
        const int type = flags & 7;
        Attachment a;
        a.key = key;
        // Names fall back in a chain: no stored name means the key, and no stored path means the
        // name.
        a.name = flags & 8 ? refOr("name", key) : key;
        a.path = a.name;
        // The head that regions, meshes and linked meshes share: path, colour, sequence, in that
        // order. It has to run before findRegions.
        const auto picture_head = [&] {
            a.path = flags & 16 ? refOr("path", a.path) : a.path;
            if (flags & 32)
                a.color = rgba("colour");
            readPicture(a, flags & 64);
        };
        switch (type) {
        case 0:  // region
            a.type = Attachment::Type::region;
            picture_head();
            findRegions(a);
            a.rotation = flags & 128 ? _in.number("rotation") : 0.0f;
            a.x = _in.number("x");
            a.y = _in.number("y");
            a.scaleX = _in.number("scaleX");
            a.scaleY = _in.number("scaleY");
            a.width = _in.number("width");
            a.height = _in.number("height");
            break;
        case 1:  // bounding box
            a.type = Attachment::Type::boundingbox;
            readVertices(a, flags & 16, vertexCount());
            readColour(a);
            break;
        case 2: {  // mesh
            a.type = Attachment::Type::mesh;
            picture_head();
            findRegions(a);
            // In the file the hull stands before the vertices, but it can be judged only once
            // their count is known.
            const std::uint32_t hull = _in.varint("hull");
            const std::size_t count = vertexCount();
            readVertices(a, flags & 128, count);
            if (!_in.ok())
                return;
            // Keeps the unsigned subtraction for the triangle count from wrapping below zero. With
            // 4 vertices a hull of up to 6 passes, while 7 leaves 8 - 7 = 1 and is refused.
            if (hull > count * 2 || count * 2 - hull < 2) {
                fail("hull " + std::to_string(hull) + " does not fit its " + std::to_string(count) + " vertices");
                return;
            }
            a.hull = static_cast<int>(hull);
            if (count * 8 > _in.left()) {
                fail(std::to_string(count) + " uvs cannot fit in the " + std::to_string(_in.left()) + " bytes left");
                return;
            }
            a.uvs.resize(count * 2);
            for (float& uv : a.uvs)
                uv = _in.number("a uv");
            // The number of triangles is not stored but follows from the vertices and the hull.
            // Four vertices, all on the hull, give 3 * (8 - 4 - 2) = 6 indices, or two triangles.
            const std::size_t triangles = 3 * (count * 2 - hull - 2);
            if (triangles > _in.left()) {
                fail(std::to_string(triangles) + " triangle indices cannot fit in the " + std::to_string(_in.left()) +
                     " bytes left");
                return;
            }
            a.triangles.resize(triangles);
            for (uint16_t& t : a.triangles) {
                // Each index must name a vertex of this mesh. The cast to 16 bits keeps its value
                // only while kMaxMeshVertices fits in 16 bits, so raise that limit with care.
                const std::uint32_t v = _in.varint("a triangle");
                if (_in.ok() && v >= count) {
                    fail("triangle index " + std::to_string(v) + " is past its " + std::to_string(count) + " vertices");
                    return;
                }
                t = static_cast<uint16_t>(v);
            }
            // Edges and size are read past and not kept.
            if (_nonessential) {
                const std::size_t edges = _in.count("edges", 1, kMaxMeshVertices * 4);
                for (std::size_t i = 0; i < edges && _in.ok(); ++i)
                    _in.varint("an edge");
                _in.skip(8, "the size");
            }
            break;
        }
        case 3: {  // linked mesh: its parent's geometry, filled in once every skin is read
            a.type = Attachment::Type::mesh;
            picture_head();
            findRegions(a);
            // Notes the skin, slot and key instead of a pointer, because the attachment is moved
            // into its skin at the end of this method. Its parent may stand in a skin that is
            // still to come.
            Link link{skin, slot_index, key, 0, {}, static_cast<bool>(flags & 128)};
            link.parentSkin = whole("skin");
            link.parent = requiredRef("parent");
            if (_nonessential)
                _in.skip(8, "the size");
            _links.push_back(std::move(link));
            break;
        }
        case 4: {  // path
            a.type = Attachment::Type::path;
            // Stays as the colour unless the file carries nonessential data, in which case
            // readColour replaces it.
            a.color = Attachment::kPathColor;
            a.closed = flags & 16;
            a.constantSpeed = flags & 32;
            const std::size_t count = vertexCount();
            readVertices(a, flags & 64, count);
            // One length is stored for every three vertices: 12 vertices bring 4 lengths. The
            // division rounds down.
            const std::size_t lengths = count / 3;
            if (_in.ok() && lengths * 4 > _in.left()) {
                fail(std::to_string(lengths) + " lengths cannot fit in the " + std::to_string(_in.left()) +
                     " bytes left");
                return;
            }
            a.lengths.resize(lengths);
            for (float& l : a.lengths)
                l = _in.number("a length");
            readColour(a);
            break;
        }
        case 5:  // point
            a.type = Attachment::Type::point;
            a.rotation = _in.number("rotation");
            a.x = _in.number("x");
            a.y = _in.number("y");
            readColour(a);
            break;
        case 6:  // clipping
            a.type = Attachment::Type::clipping;
            a.endSlot = slot("end slot");
            readVertices(a, flags & 16, vertexCount());
            readColour(a);
            break;
        default:
            fail("attachment type " + std::to_string(type) + " is not known");
            return;
        }
        // Stored only when every field was sound. A second attachment with the same key on the
        // slot replaces the first.
        if (_in.ok())
            _data.skins[skin].attachments[static_cast<std::size_t>(slot_index)][key] = std::move(a);
    }

    // In the types that call this the colour is their last field, so it comes after the geometry.
    // Without nonessential data nothing is read and the attachment keeps the colour it has.
    void readColour(Attachment& a)
    {
        if (_nonessential)
            a.color = rgba("colour");
    }

    // Skin indices in the file count the default skin only where the file has one.
    int skinIndex(std::uint32_t i) const
    {
        // -1 stands for an index past the file's list. Callers turn it into an error of their own
        // with the file's number in it.
        return i < _skins.size() ? static_cast<int>(_skins[i]) : -1;
    }

    bool linkMeshes()
    {
        // Runs after all skins are read, so _skins is complete and a parent can be looked up
        // whether it came before or after its linked mesh.
        for (const Link& link : _links) {
            _in.at("attachment " + link.name);
            const int skin = skinIndex(link.parentSkin);
            if (skin < 0)
                return fail("skin index " + std::to_string(link.parentSkin) + " past the " +
                            std::to_string(_skins.size()) + " skins");
            std::string why;
            if (!_data.linkMesh(link.skin, link.slot, link.name, static_cast<std::size_t>(skin), link.parent,
                                link.timelines, why))
                return fail(why);
        }
        return true;
    }

    bool checkSetupAttachments()
    {
        std::string why;
        // The fault would lie in a slot read long before, so the current place is cleared rather
        // than blamed.
        _in.at("");
        return _data.setupAttachmentsExist(why) || fail(why);
    }

    bool readEvents()
    {
        return eachItem("events", kEventBytes, [&](std::size_t i) {
            _in.at(where("event", i));
            EventData e;
            e.name = name("its name");
            _in.at(where("event", i, e.name));
            e.intValue = _in.svarint("int");
            e.floatValue = _in.number("float");
            e.stringValue = _in.text("string").value_or("");
            const std::optional<std::string> audio = _in.text("audio");
            // Pushed for events without audio too, so that the list stays in step with events and
            // can be indexed by the same number. An audio text that is present but empty counts as
            // audio.
            _eventAudio.push_back(audio.has_value());
            if (audio) {
                e.audio = *audio;
                e.volume = _in.number("volume");
                e.balance = _in.number("balance");
            }
            _data.events.push_back(std::move(e));
        });
    }

    bool readAnimations()
    {
        return eachItem("animations", kAnimationBytes, [&](std::size_t i) {
            _in.at(where("animation", i));
            auto animation = std::make_unique<Animation>();
            animation->name = name("its name");
            // Kept as the start of every place set while this animation is read, which is why it
            // is set before any timelines.
            _animation = "animation " + animation->name;
            _in.at(_animation);
            // How many timelines follow: a hint for allocation only, never trusted.
            _in.varint("the timeline total");
            // The groups follow each other without a tag, each beginning with its own count, so
            // these calls must stay in this order.
            readSlotTimelines(*animation);
            readBoneTimelines(*animation);
            readIkTimelines(*animation);
            readTransformTimelines(*animation);
            readPathTimelines(*animation);
            readPhysicsTimelines(*animation);
            readAttachmentTimelines(*animation);
            readDrawOrder(*animation);
            readEventKeys(*animation);
            // Keys are in time order, so the last one is a timeline's latest. Timelines ending at
            // 0.5 and 1.2 give a duration of 1.2.
            for (const Timeline& timeline : animation->timelines)
                if (!timeline.keys.empty())
                    animation->duration = std::max(animation->duration, timeline.keys.back().time);
            if (_in.ok())
                _data.animations.push_back(std::move(animation));
        });
    }

    // A timeline's keys, each at least `keyBytes` long, after their count and, for curved keys, the
    // count of bezier values (a hint only): read(key, k) reads key k.
    template <typename ReadKey>
    void readKeys(Timeline& timeline, std::size_t keyBytes, bool curved, ReadKey read)
    {
        const std::size_t n = _in.count("keys", keyBytes, kMaxItems * 100);
        if (curved)
            _in.varint("the bezier count");
        // A timeline that came through here has at least one key. Draw order and events go
        // straight to readKeyList and treat a count of 0 as no timeline at all.
        if (_in.ok() && n == 0) {
            fail("a timeline has no keys");
            return;
        }
        readKeyList(timeline, n, read);
    }

    // n keys, each read by read(key, k) and after the one before it in time.
    template <typename ReadKey>
    void readKeyList(Timeline& timeline, std::size_t n, ReadKey read)
    {
        // All keys exist before the first is read, so a callback for key k can reach back to key k
        // - 1, and references to keys stay valid.
        timeline.keys.resize(n);
        for (std::size_t k = 0; k < n && _in.ok(); ++k) {
            Key& key = timeline.keys[k];
            read(key, k);
            // Equal times are allowed: 0.5 after 0.5 passes, 0.4 after 0.5 does not.
            if (k > 0 && _in.ok() && key.time < timeline.keys[k - 1].time)
                fail("keys are out of time order");
        }
    }

    // The curve of the segment that ends at key k, kept on key k - 1 as the JSON form keeps it.
    void readCurve(Timeline& timeline, std::size_t k, std::size_t channels)
    {
        // Needs k > 0, as it writes to the key before. Code 0 leaves that key's curve at its
        // default.
        const std::uint8_t code = _in.byte("a curve");
        Key& from = timeline.keys[k - 1];
        if (code == 1) {
            from.curve = Key::Curve::stepped;
        } else if (code == 2) {
            readBezier(from, channels);
        } else if (code != 0) {
            fail("curve code " + std::to_string(code) + " is not known");
        }
    }
    void readBezier(Key& from, std::size_t channels)
    {
        from.curve = Key::Curve::bezier;
        // Four numbers a channel: a curve for two channels, such as translate, holds eight.
        from.bezier.resize(channels * 4);
        for (float& v : from.bezier)
            v = _in.number("a curve point");
    }

    // Time and `channels` values a key, then from the second key on the curve that leads to it.
    template <typename ReadValues>
    void readCurveKeys(Timeline& timeline, std::size_t channels, std::size_t valueBytes, ReadValues values)
    {
        // The least a key can take is its time and values. The curve byte is left out of that sum
        // because the first key has none.
        readKeys(timeline, 4 + valueBytes, true, [&](Key& key, std::size_t k) {
            key.time = _in.number("a key time");
            values(key);
            if (k > 0)
                readCurve(timeline, k, channels);
        });
    }
    void readFloatKeys(Timeline& timeline, std::size_t channels)
    {
        readCurveKeys(timeline, channels, channels * 4, [&](Key& key) {
            // The channel count comes from the caller and must not go past what Key::values holds;
            // the largest passed here is 6.
            for (std::size_t c = 0; c < channels; ++c)
                key.values[c] = _in.number("a key value");
        });
    }

    void keep(Timeline& timeline, Animation& animation)
    {
        // A timeline that failed part way is dropped, so an animation holds only whole ones. The
        // argument is moved from and must not be used afterwards.
        if (_in.ok())
            animation.timelines.push_back(std::move(timeline));
    }

    // Entries of one target each (`read(target)` reads that target's timelines).
    void eachEntry(const char* what, const std::function<int()>& target, const std::function<void(int)>& read)
    {
        const std::size_t n = _in.count(what, kEntryBytes, kMaxItems);
        for (std::size_t i = 0; i < n && _in.ok(); ++i) {
            // The callback narrows the place to its slot or bone, so it is set back for the next
            // entry.
            _in.at(_animation);
            const int t = target();
            // The target is checked before any callback sees it, which is why the callbacks use it
            // as a subscript without a test of their own.
            if (!_in.ok())
                return;
            const std::size_t timelines = _in.count("timelines", kTimelineBytes, kMaxItems);
            for (std::size_t j = 0; j < timelines && _in.ok(); ++j)
                read(t);
        }
    }

    void readSlotTimelines(Animation& animation)
    {
        eachEntry("slot entries", [&] { return slot("slot"); }, [&](int s) {
            _in.at(_animation + ", slot " + _data.slots[static_cast<std::size_t>(s)].name);
            Timeline timeline;
            timeline.target = s;
            const std::uint8_t type = _in.byte("a timeline type");
            // Colour channels as bytes, in rgba, rgb, rgba2, rgb2 or alpha order.
            const auto colours = [&](K kind, std::initializer_list<int> places) {
                timeline.kind = kind;
                // Each channel is a single byte, so the number of places is also the least number
                // of value bytes a key takes.
                readCurveKeys(timeline, places.size(), places.size(), [&](Key& key) {
                    // A place is the subscript in key.values. It depends on the kind: the dark
                    // colour begins at 4 for rgba2 but at 3 for rgb2, and alpha alone goes to 0.
                    for (const int place : places)
                        key.values[static_cast<std::size_t>(place)] =
                            static_cast<float>(_in.byte("a colour")) / 255.0f;
                });
            };
            switch (type) {
            case 0:
                timeline.kind = K::attachment;
                // Attachment keys switch at once and carry no curve, so a key is at least four
                // bytes of time and one for the name.
                readKeys(timeline, 5, false, [&](Key& key, std::size_t) {
                    key.time = _in.number("a key time");
                    // A key without a name is valid and leaves hasName unset. A name is looked up
                    // over the skins, since the key does not say which skin it means.
                    if (const std::string* named = ref("attachment")) {
                        key.name = *named;
                        key.hasName = true;
                        if (!_data.hasAttachment(s, key.name))
                            fail("attachment " + key.name + " is not in any skin");
                    }
                });
                break;
            case 1:
                colours(K::rgba, {0, 1, 2, 3});
                break;
            case 2:
                colours(K::rgb, {0, 1, 2});
                break;
            case 3:
                colours(K::rgba2, {0, 1, 2, 3, 4, 5, 6});
                break;
            case 4:
                colours(K::rgb2, {0, 1, 2, 3, 4, 5});
                break;
            case 5:
                colours(K::alpha, {0});
                break;
            default:
                fail("slot timeline type " + std::to_string(type) + " is not known");
                return;
            }
            keep(timeline, animation);
        });
    }

    void readBoneTimelines(Animation& animation)
    {
        eachEntry("bone entries", [&] { return bone("bone"); }, [&](int b) {
            _in.at(_animation + ", bone " + _data.bones[static_cast<std::size_t>(b)].name);
            // The type byte is the subscript in both tables, so their entries must stay paired and
            // in the file's order: type 4 is scale with two values, type 5 is scaleX with one. The
            // 0 for inherit is not used, as inherit keys are read in a branch of their own.
            static constexpr K kKinds[] = {K::rotate, K::translate, K::translateX, K::translateY, K::scale, K::scaleX,
                                           K::scaleY, K::shear,     K::shearX,     K::shearY,     K::inherit};
            static constexpr std::size_t kChannels[] = {1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 0};
            Timeline timeline;
            timeline.target = b;
            const std::uint8_t type = _in.byte("a timeline type");
            if (!_in.ok())
                return;
            if (type >= std::size(kKinds)) {
                fail("bone timeline type " + std::to_string(type) + " is not known");
                return;
            }
            timeline.kind = kKinds[type];
            if (timeline.kind == K::inherit) {
                readKeys(timeline, 5, false, [&](Key& key, std::size_t) {
                    key.time = _in.number("a key time");
                    key.intValue = static_cast<int>(inherit());
                });
            } else {
                readFloatKeys(timeline, kChannels[type]);
            }
            keep(timeline, animation);
        });
    }

    // Timelines of one constraint each of `list`: read(timeline, constraint) reads the keys.
    template <typename List, typename Read>
    void readConstraintTimelines(Animation& animation, const List& list, K kind, const char* what,
                                 const char* kinds, Read read)
    {
        // Unlike eachEntry, an entry here is a single timeline: there is no timeline count and no
        // type byte, and the kind comes from the caller.
        const std::size_t n = _in.count(kinds, kTimelineBytes, kMaxItems);
        for (std::size_t i = 0; i < n && _in.ok(); ++i) {
            _in.at(_animation);
            Timeline timeline;
            timeline.kind = kind;
            timeline.target = index(what, list.size(), kinds);
            // Must come before the subscript below, since a failed index is 0 even for an empty
            // list.
            if (!_in.ok())
                return;
            const auto& constraint = list[static_cast<std::size_t>(timeline.target)];
            _in.at(_animation + ", " + what + " " + constraint.name);
            read(timeline, constraint);
            keep(timeline, animation);
        }
    }

    void readIkTimelines(Animation& animation)
    {
        const auto read = [&](Timeline& timeline, const IkConstraintData& constraint) {
            // With one bone the bend is forced to 1 in every key, matching what readIk does for
            // the constraint itself.
            const bool one_bone = constraint.bones.size() == 1;
            readKeys(timeline, 5, true, [&](Key& key, std::size_t k) {
                // The flags come before the time here, and they take the place of the curve byte
                // that readCurve reads. Bits 1 and 2 code the mix: 0 is none, 1 is a full mix, and
                // 3 means a stored number.
                const std::uint8_t flags = _in.byte("key flags");
                key.time = _in.number("a key time");
                key.values[0] = flags & 1 ? (flags & 2 ? _in.number("mix") : 1.0f) : 0.0f;
                key.values[1] = flags & 4 ? _in.number("softness") : 0.0f;
                key.intValue = flags & 8 || one_bone ? 1 : -1;
                key.compress = flags & 16;
                key.stretch = flags & 32;
                // The curve bits describe the segment that leads to this key, and nothing leads to
                // the first one.
                if (k == 0)
                    return;
                if (flags & 64)
                    timeline.keys[k - 1].curve = Key::Curve::stepped;
                else if (flags & 128)
                    readBezier(timeline.keys[k - 1], 2);
            });
        };
        readConstraintTimelines(animation, _data.ikConstraints, K::ik, "ik constraint", "ik constraints", read);
    }

    void readTransformTimelines(Animation& animation)
    {
        readConstraintTimelines(animation, _data.transformConstraints, K::transform, "transform constraint",
                                "transform constraints",
                                [&](Timeline& timeline, const TransformConstraintData&) { readFloatKeys(timeline, 6); });
    }

    void readPathTimelines(Animation& animation)
    {
        const auto target = [&] { return index("path constraint", _data.pathConstraints.size(), "path constraints"); };
        eachEntry("path entries", target, [&](int c) {
            _in.at(_animation + ", path " + _data.pathConstraints[static_cast<std::size_t>(c)].name);
            Timeline timeline;
            timeline.target = c;
            const std::uint8_t type = _in.byte("a timeline type");
            if (_in.ok() && type > 2) {
                fail("path timeline type " + std::to_string(type) + " is not known");
                return;
            }
            timeline.kind = type == 0 ? K::pathPosition : type == 1 ? K::pathSpacing : K::pathMix;
            // A mix key carries three values, a position or spacing key just one.
            readFloatKeys(timeline, type == 2 ? 3 : 1);
            keep(timeline, animation);
        });
    }

    void readPhysicsTimelines(Animation& animation)
    {
        // Stored one past the constraint's index; 0 for every physics constraint.
        const auto target = [&] {
            // With two constraints the file may hold 0 to 2, which become -1 for all, 0 and 1; a 3
            // is refused. A failed read also comes out as -1, but eachEntry stops before using it.
            return index("physics constraint", _data.physicsConstraints.size() + 1, "physics constraints and all") - 1;
        };
        eachEntry("physics entries", target, [&](int c) {
            _in.at(_animation + ", physics " +
                   (c < 0 ? std::string("(all)") : _data.physicsConstraints[static_cast<std::size_t>(c)].name));
            // Maps the file's type to a distance from K::physicsInertia; type 3 has no meaning and
            // is refused. Type 4 lands three kinds after inertia. The physics kinds in
            // Timeline::Kind must therefore stay together and in this order.
            static constexpr int kKinds[] = {0, 1, 2, -1, 3, 4, 5, 6, 7};
            Timeline timeline;
            timeline.target = c;
            const std::uint8_t type = _in.byte("a timeline type");
            if (!_in.ok())
                return;
            if (type >= std::size(kKinds) || kKinds[type] < 0) {
                fail("physics timeline type " + std::to_string(type) + " is not known");
                return;
            }
            timeline.kind = static_cast<K>(static_cast<int>(K::physicsInertia) + kKinds[type]);
            // A reset key is nothing but a moment in time, so it has neither a value nor a curve.
            if (timeline.kind == K::physicsReset)
                readKeys(timeline, 4, false, [&](Key& key, std::size_t) { key.time = _in.number("a key time"); });
            else
                readFloatKeys(timeline, 1);
            keep(timeline, animation);
        });
    }

    void readAttachmentTimelines(Animation& animation)
    {
        // Nested three deep: skins, their slots, then attachments with one timeline each.
        // eachEntry does not fit this shape.
        const std::size_t skins = _in.count("skin entries", kEntryBytes, kMaxItems);
        for (std::size_t i = 0; i < skins && _in.ok(); ++i) {
            _in.at(_animation);
            const std::uint32_t file_skin = _in.varint("skin");
            // Goes through _skins, as the file's numbering may leave the default skin out.
            const int skin = skinIndex(file_skin);
            if (_in.ok() && skin < 0) {
                fail("skin index " + std::to_string(file_skin) + " past the " + std::to_string(_skins.size()) + " skins");
                return;
            }
            const std::size_t slots = _in.count("slot entries", kEntryBytes, kMaxItems);
            for (std::size_t j = 0; j < slots && _in.ok(); ++j) {
                _in.at(_animation);
                const int s = slot("slot");
                const std::size_t attachments = _in.count("attachment entries", kTimelineBytes, kMaxItems);
                for (std::size_t a = 0; a < attachments && _in.ok(); ++a) {
                    const std::string& key = requiredRef("attachment key");
                    if (!_in.ok())
                        return;
                    _in.at(_animation + ", " + _data.skins[static_cast<std::size_t>(skin)].name + ", " +
                           _data.slots[static_cast<std::size_t>(s)].name + ", " + key);
                    const Attachment* attachment = _data.skins[static_cast<std::size_t>(skin)].find(s, key);
                    if (!attachment) {
                        fail("the attachment does not exist");
                        return;
                    }
                    readAttachmentTimeline(*attachment, s, animation);
                }
            }
        }
    }

    void readAttachmentTimeline(const Attachment& attachment, int s, Animation& animation)
    {
        Timeline timeline;
        timeline.target = s;
        // Points into the skin's own table. After linkMeshes the skins and their attachments must
        // not be replaced or removed, or this pointer would dangle.
        timeline.attachment = &attachment;
        const std::uint8_t type = _in.byte("a timeline type");
        if (!_in.ok())
            return;
        if (type == 0) {
            if (attachment.type == Attachment::Type::region || attachment.type == Attachment::Type::point) {
                fail("deform: the attachment has no vertices");
                return;
            }
            // Weighted: an offset per weight; plain: per vertex coordinate.
            const std::size_t length =
                attachment.weighted ? attachment.weights.size() * 2 : attachment.vertices.size();
            timeline.kind = K::deform;
            // The curve comes before the offsets here, whereas readCurveKeys finds it after the
            // values. It has a single channel however many vertices move.
            readKeys(timeline, 5, true, [&](Key& key, std::size_t k) {
                key.time = _in.number("a key time");
                if (k > 0)
                    readCurve(timeline, k, 1);
                // Only the run of offsets that the key changes is stored; the rest stay 0. With a
                // length of 8, a start of 2 and 4 values, entries 2 to 5 are filled. A stored
                // length of 0 leaves them all at 0.
                key.vertices.assign(length, 0.0f);
                const std::uint32_t m = _in.varint("the deform length");
                if (m == 0 || !_in.ok())
                    return;
                const std::uint32_t start = _in.varint("the deform start");
                // Compares m with what is left after start instead of adding the two, since a sum
                // of two large 32-bit values could wrap round and pass.
                if (_in.ok() && (start > length || m > length - start)) {
                    fail("deform: vertices run past the attachment's " + std::to_string(length));
                    return;
                }
                for (std::uint32_t v = 0; v < m && _in.ok(); ++v)
                    key.vertices[start + v] = _in.number("a deform value");
            });
        } else if (type == 1) {
            if (!attachment.hasSequence) {
                fail("sequence: the attachment has no sequence");
                return;
            }
            timeline.kind = K::sequence;
            // 12 bytes: the time, the packed mode and index, and the delay, each of four bytes.
            readKeys(timeline, 12, false, [&](Key& key, std::size_t) {
                key.time = _in.number("a key time");
                const std::int32_t mode_and_index = _in.int32("the mode and index");
                // The low four bits are the mode and the rest is the index: 0x23 is mode 3 at
                // index 2. The shift keeps the sign, so a negative index shows up and is refused
                // below.
                key.intValue = mode_and_index & 15;
                key.index = mode_and_index >> 4;
                key.delay = _in.number("the delay");
                if (_in.ok() && (key.intValue > static_cast<int>(SequenceMode::pingpongReverse) || key.index < 0))
                    fail("sequence mode " + std::to_string(key.intValue) + " or index " + std::to_string(key.index) +
                         " is not known");
            });
        } else {
            fail("attachment timeline type " + std::to_string(type) + " is not known");
            return;
        }
        keep(timeline, animation);
    }

    void readDrawOrder(Animation& animation)
    {
        _in.at(_animation + ", draw order");
        const std::size_t n = _in.count("draw order keys", 5, kMaxItems * 100);
        // No keys is the usual way to say that an animation leaves the draw order alone, so it is
        // not an error.
        if (n == 0 || !_in.ok())
            return;
        Timeline timeline;
        timeline.kind = K::drawOrder;
        std::vector<std::pair<int, int>> moves;
        readKeyList(timeline, n, [&](Key& key, std::size_t) {
            key.time = _in.number("a key time");
            // The vector is reused from key to key; resizing sets its length and the loop below
            // overwrites every pair. A key cannot hold more offsets than there are slots.
            moves.resize(_in.count("offsets", 2, _data.slots.size()));
            // The offset is stored unsigned and turned back into a signed number: 0xFFFFFFFF
            // becomes -1, a move the other way.
            for (auto& [s, by] : moves) {
                s = slot("slot");
                by = static_cast<std::int32_t>(_in.varint("an offset"));
            }
            // A key without offsets keeps an empty drawOrder, which Skeleton::setDrawOrder takes
            // as the setup order.
            if (!_in.ok() || moves.empty())
                return;
            _draw_order_slots += _data.slots.size();
            if (_draw_order_slots > kMaxDrawOrderSlots) {
                fail("draw orders of more than " + std::to_string(kMaxDrawOrderSlots) + " slots in all");
                return;
            }
            std::string why;
            // The file gives just the slots that move; drawOrderFrom works out the full order and
            // reports moves it cannot carry out through why.
            key.drawOrder = _data.drawOrderFrom(moves, why);
            if (!why.empty())
                fail(why);
        });
        keep(timeline, animation);
    }

    void readEventKeys(Animation& animation)
    {
        _in.at(_animation + ", events");
        const std::size_t n = _in.count("event keys", 10, kMaxItems * 100);
        if (n == 0 || !_in.ok())
            return;
        Timeline timeline;
        timeline.kind = K::event;
        readKeyList(timeline, n, [&](Key& key, std::size_t) {
            key.time = _in.number("a key time");
            const int e = index("event", _data.events.size(), "events");
            if (!_in.ok())
                return;
            const EventData& data = _data.events[static_cast<std::size_t>(e)];
            Event& event = key.event;
            // Points into data.events, which is complete before animations are read. Adding events
            // later could move them and leave this pointer dangling.
            event.data = &data;
            event.time = key.time;
            event.intValue = _in.svarint("int");
            event.floatValue = _in.number("float");
            // A null text falls back to the event's own string, while an empty one is taken as it
            // is.
            event.stringValue = _in.text("string").value_or(data.stringValue);
            // Volume and balance are in the key only if the event has audio; reading them
            // otherwise would eat into the next key. The flag is used because an empty audio text
            // in the data does not tell whether one was stored.
            if (_eventAudio[static_cast<std::size_t>(e)]) {
                event.volume = _in.number("volume");
                event.balance = _in.number("balance");
            } else {
                event.volume = data.volume;
                event.balance = data.balance;
            }
        });
        keep(timeline, animation);
    }

    // Handed on to findRegions for each picture attachment; the reader does not own it.
    const Atlas* _atlas;
    SkeletonData& _data;
    ByteCursor& _in;
    bool _nonessential = false;
    // Filled by readStrings; ref hands out pointers into it, so nothing may be added later.
    std::vector<std::string> _strings;
    // The file's skin list (the default skin only where the file has one) as indices of data.skins.
    std::vector<std::size_t> _skins;
    // Running total for the whole file, held against kMaxItems.
    std::size_t _attachments = 0;
    // Slots of every draw-order key read so far: each key holds a whole order.
    std::size_t _draw_order_slots = 0;
    // Per event, whether it has audio: its keys then carry volume and balance.
    std::vector<bool> _eventAudio;
    std::string _animation;
    // Linked meshes waiting for their parents: the file's skin index and the parent's key.
    struct Link {
        // Already an index of data.skins, while parentSkin is still the file's number and has to
        // go through skinIndex.
        std::size_t skin;
        int slot;
        std::string name;
        std::uint32_t parentSkin;
        std::string parent;
        // Bit 128 of the linked mesh's flags, passed on to linkMesh as it is.
        bool timelines;
    };
    // Gathered by readAttachment and worked off by linkMeshes in file order.
    std::vector<Link> _links;
};

// A JSON export under a binary name starts, after white space, with an object's first key.
bool LooksLikeJson(const unsigned char* data, std::size_t length)
{
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < length && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
            ++i;
    };
    skipBlanks();
    // A brace alone could be the first byte of a binary file, so a quote must follow it too: {
    // "bones" matches, {} does not.
    if (i >= length || data[i] != '{')
        return false;
    ++i;
    skipBlanks();
    return i < length && data[i] == '"';
}

}  // namespace

// The result is null on failure, with the reason in _error; after a success _error is empty. The
// reader and its string table last only for this call, so what the skeleton keeps has to be its
// own copy.
std::shared_ptr<SkeletonData> SkeletonBinary::readSkeletonData(const unsigned char* data, std::size_t length)
{
    _error.clear();
    // Refused before anything is parsed or allocated.
    if (length > kMaxTextBytes) {
        _error = "skeleton larger than 16 MiB";
        return nullptr;
    }
    auto skeleton = std::make_shared<SkeletonData>();
    ByteCursor in(data, length);
    BinaryReader reader(_atlas, *skeleton, in);
    if (!reader.read()) {
        // The JSON test runs only after the binary read has failed, so it changes the message and
        // not the outcome. Its text replaces the cursor's error, which would describe JSON bytes
        // misread as binary fields.
        _error = LooksLikeJson(data, length) ? "it holds JSON text, not a binary skeleton; a JSON export is read from "
                                               "a path that contains \"json\""
                                             : in.error();
        return nullptr;
    }
    return skeleton;
}

}  // namespace zav::Spine
