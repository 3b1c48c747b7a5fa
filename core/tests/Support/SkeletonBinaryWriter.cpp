/*
 * Turns a skeleton given as a JSON document into binary skeleton bytes, throwing
 * std::invalid_argument when the document holds something it cannot express. Write builds an
 * Emitter and its Run walks the sections in a fixed order, because the earlier ones fill the name
 * maps that later ones use to turn names into indices. Output is appended to one buffer, which is
 * set aside wherever a number has to stand before bytes that must be written first. Next to the
 * bytes it collects marks telling where counts and indices lie, and shifts their offsets when
 * bytes are put in front of them.
 */
#include "Support/SkeletonBinaryWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav::Spine::Testing {

namespace {

// The writer's own checks all end here, so a caller has one exception type to expect. Being
// noreturn, it lets Choice finish on a call to it without returning a value.
[[noreturn]] void Fail(const std::string& why) { throw std::invalid_argument("cannot write the binary skeleton: " + why); }

// "RRGGBBAA", or "RRGGBB" with alpha FF, as 0xRRGGBBAA.
uint32_t Hex(const std::string& text, const std::string& where)
{
    if (text.size() != 8 && text.size() != 6)
        Fail(where + ": colour " + text + " is not RRGGBBAA");
    uint32_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            Fail(where + ": colour " + text + " is not RRGGBBAA");
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    // Six digits leave the colour in the low 24 bits, so it moves up a byte and gets a full alpha:
    // "FF8000" reads as 0x00FF8000 and returns 0xFF8000FF.
    return text.size() == 6 ? value << 8 | 0xFF : value;
}

// The 8 bytes whose standard base64 without its padding is the 11 characters; zero for any other text.
std::array<uint8_t, 8> Hash(const std::optional<std::string>& text)
{
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<uint8_t, 8> bytes{};
    if (!text || text->size() != 11)
        return bytes;
    uint32_t bits = 0;
    int held = 0;
    std::size_t written = 0;
    for (const char c : *text) {
        const std::size_t digit = kDigits.find(c);
        // One character outside the digits throws away the bytes decoded so far, so the result is
        // either the whole hash or eight zeros.
        if (digit == std::string_view::npos)
            return {};
        // Each character adds six bits and a byte leaves as soon as eight are held. "AQ" is 0 then
        // 16: twelve bits are held, four remain after the byte, and 16 >> 4 gives 1. Eleven
        // characters make 66 bits, so eight bytes come out and the last two bits are dropped.
        bits = bits << 6 | static_cast<uint32_t>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            if (written < bytes.size())
                bytes[written++] = static_cast<uint8_t>(bits >> held);
        }
        // Keeps just the bits not yet written, so that old ones cannot reach the next byte.
        bits &= (1u << held) - 1;
    }
    return bytes;
}

// The editor's colours for a skin and a path, which the JSON form leaves out.
constexpr uint32_t kSkinColour = 0xFE9E4FFF;
constexpr uint32_t kPathColour = 0xFF7F00FF;

// The position of a name is the number written for it, both for a bone and for the keys of an
// inherit timeline, so the order here is part of the format.
const std::initializer_list<const char*> kInherits = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
                                                      "noScaleOrReflection"};

// One pass over the document in the binary's order. Names become list indices; attachment names
// become entries of the string table, which goes before everything that refers to it, so the parts
// after the header are written first and put behind it. Over any JSON type: a document read with
// its member order kept has its lists written in that order.
template <class Json>
class Emitter {
public:
    // Keeps a reference to the document, which has to outlive the emitter. An emitter serves one
    // Run: the name maps, the string table and the marks are not cleared afterwards.
    Emitter(const Json& root, bool nonessential) : _root(root), _nonessential(nonessential) {}

    std::string Run()
    {
        if (!_root.is_object())
            Fail("the document is not an object");
        Header();
        std::string header = std::move(_out);
        // A moved-from string holds an unspecified value, so it is cleared before the body is
        // written into it. Offsets in the body count from 0 until the loop below shifts them.
        _out.clear();
        const std::size_t bodymarks = marks.size();
        // The order is the binary's and also what the lookups need: slots name bones, path
        // constraints name slots, skins name bones, slots and constraints, and animations name
        // things from all the sections before them.
        Bones();
        Slots();
        Ik();
        Transforms();
        Paths();
        Physics();
        Skins();
        Events();
        Animations();
        std::string body = std::move(_out);
        // Taken before the table's count is written, because that count adds a mark of its own
        // which already has its final offset and must not be shifted.
        const std::size_t body_end = marks.size();
        _out = std::move(header);
        CountOf(_table.size());
        for (const std::string& entry : _table)
            String(entry);
        // A mark made at offset 5 of the body ends at 45 when the header and the string table take
        // 40 bytes.
        for (std::size_t i = bodymarks; i < body_end; ++i)
            marks[i].offset += _out.size();
        // References are written one higher than the table position, with 0 for no string. A table
        // of 3 strings therefore allows 0 to 3, and 4 is the first value past it.
        for (const std::size_t i : _refMarks)
            marks[i].past = static_cast<uint32_t>(_table.size() + 1);
        return _out + body;
    }

    // Where each count and index went.
    std::vector<SkeletonBinaryWriter::Mark> marks;

private:
    using Write = std::function<void(const Json& key)>;

    // Bytes.
    void Byte(uint32_t value) { _out.push_back(static_cast<char>(value & 0xFF)); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    void Int32(uint32_t value)
    {
        // Highest byte first, so a colour 0xFE9E4FFF goes out as FE 9E 4F FF, in the order red,
        // green, blue, alpha. Floats take the same path with their bit pattern.
        for (int shift = 24; shift >= 0; shift -= 8)
            Byte(value >> shift);
    }
    void Float(float value) { Int32(std::bit_cast<uint32_t>(value)); }
    void Varint(uint32_t value)
    {
        // Seven bits at a time, the lowest first, with the top bit set while more bytes follow.
        // 300 becomes AC 02: its low seven bits are 2C, and 2 is left over. A 32-bit value takes
        // at most five bytes.
        for (; value >= 0x80; value >>= 7)
            Byte((value & 0x7F) | 0x80);
        Byte(value);
    }
    // Moves the sign into the lowest bit so that small negative numbers stay short: -1 becomes 1,
    // 1 becomes 2 and -3 becomes 5. Without it a negative number would take five bytes.
    void Svarint(int32_t value) { Varint(static_cast<uint32_t>(value) << 1 ^ static_cast<uint32_t>(value >> 31)); }
    void String(const std::optional<std::string>& text)
    {
        if (!text)
            return Varint(0);
        // The length in bytes is written one higher to keep an empty text apart from none: none is
        // 0, "" is 1 and "ab" is 3 followed by its two bytes.
        Varint(static_cast<uint32_t>(text->size() + 1));
        _out += *text;
    }
    void Ref(const std::optional<std::string>& text)
    {
        if (!text)
            return Varint(0);
        // The first use of a text appends it to the table and later uses find the same entry, so
        // references already written stay valid while the table grows. Writing "a", "b", "a" gives
        // 1, 2, 1.
        const auto [at, added] = _tableIndex.emplace(*text, static_cast<uint32_t>(_table.size()));
        if (added)
            _table.push_back(*text);
        // Past the table once the table is whole.
        _refMarks.push_back(marks.size());
        // The limit stays 0 until Run fills it in, since the size of the table is not known yet.
        // The mark's position has to be noted before this call, which adds the mark.
        Marked(Kind::index, at->second + 1, 0, "string " + *text);
    }
    void Index(const std::map<std::string, int, std::less<>>& names, const std::string& name, const std::string& where)
    {
        // The limit is the number of names known at this moment. While a list is still being
        // filled, that covers just the items before the current one.
        Marked(Kind::index, static_cast<uint32_t>(Find(names, name, where)), static_cast<uint32_t>(names.size()), where);
    }
    using Kind = SkeletonBinaryWriter::Mark::Kind;
    void Marked(Kind kind, uint32_t value, uint32_t past, std::string what)
    {
        // The offset is relative to the buffer in use, which may be a part that later gets bytes
        // in front of it. Whoever puts the parts together has to shift the marks made meanwhile.
        // The width is taken from the buffer because it varies: 100 takes one byte and 200 takes
        // two.
        const std::size_t at = _out.size();
        Varint(value);
        marks.push_back({kind, at, _out.size() - at, past, std::move(what)});
    }
    void CountOf(std::size_t count)
    {
        // A count has no natural upper limit like an index has, so the limit recorded is the first
        // value above the count itself.
        Marked(Kind::count, static_cast<uint32_t>(count), static_cast<uint32_t>(count + 1), "a count");
    }
    // Positions in marks of the string references, whose limits Run sets at the end.
    std::vector<std::size_t> _refMarks;
    static int Find(const std::map<std::string, int, std::less<>>& names, const std::string& name, const std::string& where)
    {
        const auto found = names.find(name);
        if (found == names.end())
            Fail(where + " " + name + " does not exist");
        return found->second;
    }

    // Members, with the JSON defaults.
    static const Json* Member(const Json& object, const char* key)
    {
        const auto found = object.find(key);
        // A member that is null counts as absent and gets the default. The pointer leads into the
        // document and nothing is copied.
        return found == object.end() || found->is_null() ? nullptr : &*found;
    }
    static float Number(const Json& object, const char* key, float fallback, const std::string& where)
    {
        const Json* value = Member(object, key);
        if (!value)
            return fallback;
        // The fallback covers a member that is absent or null. One of the wrong type is refused,
        // so a typing slip in a document does not turn into a default unnoticed.
        if (!value->is_number())
            Fail(where + ": " + key + " is not a number");
        return value->template get<float>();
    }
    static int32_t Integer(const Json& object, const char* key, int32_t fallback, const std::string& where)
    {
        const double value = Number(object, key, static_cast<float>(fallback), where);
        // 2147483520 is the largest float below 2^31, so a number that passes fits an int32 and
        // the cast below is defined. A NaN fails the first test, because it differs from its own
        // floor, and an infinity fails the second.
        if (value != std::floor(value) || std::abs(value) > 2147483520.0)
            Fail(where + ": " + key + " is not a whole number");
        return static_cast<int32_t>(value);
    }
    static uint32_t Count(const Json& object, const char* key, int32_t fallback, const std::string& where)
    {
        const int32_t value = Integer(object, key, fallback, where);
        // Callers write the result as an unsigned varint or shift it into a larger value, where a
        // negative number would turn into a huge one.
        if (value < 0)
            Fail(where + ": " + key + " is negative");
        return static_cast<uint32_t>(value);
    }
    static bool Flag(const Json& object, const char* key, bool fallback, const std::string& where)
    {
        const Json* value = Member(object, key);
        if (value && !value->is_boolean())
            Fail(where + ": " + key + " is not true or false");
        return value ? value->template get<bool>() : fallback;
    }
    static std::optional<std::string> Text(const Json& object, const char* key, const std::string& where)
    {
        const Json* value = Member(object, key);
        // No text and an empty text stay different here, and String writes them differently too.
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            Fail(where + ": " + key + " is not a text");
        return value->template get<std::string>();
    }
    static std::string Required(const Json& object, const char* key, const std::string& where)
    {
        const std::optional<std::string> text = Text(object, key, where);
        // An absent or null member fails. An empty text is present and passes.
        if (!text)
            Fail(where + ": " + key + " is missing");
        return *text;
    }
    static uint32_t Colour(const Json& object, const char* key, uint32_t fallback, const std::string& where)
    {
        const std::optional<std::string> text = Text(object, key, where);
        return text ? Hex(*text, where) : fallback;
    }
    static uint32_t Choice(const Json& object, const char* key, std::initializer_list<const char*> names,
                           uint32_t fallback, const std::string& where)
    {
        const std::optional<std::string> text = Text(object, key, where);
        if (!text)
            return fallback;
        // The result is the position in the list, which is the code the binary holds, so the lists
        // at the callers must keep their order. In the slots' blend list "additive" gives 1. Names
        // are compared exactly, including upper and lower case.
        uint32_t index = 0;
        for (const char* name : names) {
            if (*text == name)
                return index;
            ++index;
        }
        Fail(where + ": " + key + " " + *text + " is not known");
    }
    static const Json& Empty(bool array)
    {
        // Static, because List and Entries hand out references and an empty value made on the spot
        // would be gone when the caller reads it.
        static const Json emptyArray = Json::array();
        static const Json emptyObject = Json::object();
        return array ? emptyArray : emptyObject;
    }
    static const Json& List(const Json& object, const char* key, const std::string& where)
    {
        const Json* value = Member(object, key);
        if (value && !value->is_array())
            Fail(where + ": " + key + " is not an array");
        // An absent list reads as an empty one, so callers still write a count of 0 and need no
        // separate branch. Entries does the same for objects.
        return value ? *value : Empty(true);
    }
    static const Json& Entries(const Json& object, const char* key, const std::string& where)
    {
        const Json* value = Member(object, key);
        if (value && !value->is_object())
            Fail(where + ": " + key + " is not an object");
        return value ? *value : Empty(false);
    }
    static const Json& Object(const Json& value, const std::string& where)
    {
        // Returns its argument so that the check can sit inside an expression, as in a count of an
        // object's members.
        if (!value.is_object())
            Fail(where + " is not an object");
        return value;
    }
    static const Json& Keys(const Json& value, const std::string& where)
    {
        if (!value.is_array())
            Fail(where + " is not an array of keys");
        // Checks the whole list before the first key is written, so the loops that follow can look
        // up members without testing the type again.
        for (const Json& key : value)
            Object(key, where + ": a key");
        return value;
    }
    static std::vector<float> Numbers(const Json& object, const char* key, const std::string& where)
    {
        std::vector<float> numbers;
        for (const Json& value : List(object, key, where)) {
            if (!value.is_number())
                Fail(where + ": " + key + " holds something that is not a number");
            numbers.push_back(value.template get<float>());
        }
        return numbers;
    }

    void Header()
    {
        // Without a skeleton object the header still has its full layout, filled with the defaults
        // below.
        const Json& header = Entries(_root, "skeleton", "skeleton");
        const std::string where = "skeleton";
        // Eight bytes without a length in front, so a document without a usable hash still has to
        // write them, as zeros.
        for (const uint8_t byte : Hash(Text(header, "hash", where)))
            Byte(byte);
        // Readers go by the version, which the JSON form may leave out: this writer's own then.
        String(Text(header, "spine", where).value_or("4.2"));
        for (const char* key : {"x", "y", "width", "height"})
            Float(Number(header, key, 0, where));
        Float(Number(header, "referenceScale", 100, where));
        // Tells a reader whether the optional fields are there. The same setting governs the
        // fields in bones, slots, skins and attachments, so a field written without asking it
        // would shift whatever follows.
        Bool(_nonessential);
        if (_nonessential) {
            Float(Number(header, "fps", 30, where));
            String(Text(header, "images", where));
            String(Text(header, "audio", where));
        }
    }

    // Each item of a top-level list with its name, which goes into `names` once it is written.
    template <typename Fill>
    void Named(const char* key, const char* item, std::map<std::string, int, std::less<>>& names, Fill fill)
    {
        const Json& items = List(_root, key, "skeleton");
        CountOf(items.size());
        // Counts items, not distinct names, so a repeated name does not move the ones after it:
        // for a, a, b the last gets index 2.
        int index = 0;
        for (const Json& json : items) {
            const std::string name = Required(Object(json, std::string("a ") + item), "name", item);
            // The item is written before its name is known. Bones relies on this in two ways: an
            // empty map means the first bone, and a bone that names itself as parent is not found.
            fill(json, name, item + (" " + name));
            // The first of a name wins, as in the JSON reader.
            names.emplace(name, index++);
        }
    }

    void Bones()
    {
        Named("bones", "bone", _bones, [&](const Json& bone, const std::string& name, const std::string& where) {
            String(name);
            const std::optional<std::string> parent = Text(bone, "parent", where);
            if (_bones.empty() && parent)
                Fail(where + ": the first bone has a parent");
            if (!_bones.empty()) {
                if (!parent)
                    Fail(where + " has no parent; only the first bone may have none");
                // Parents must come before their children, since the map holds just the bones
                // written so far. The first bone gets no index at all, not even a placeholder.
                Index(_bones, *parent, where + ": parent");
            }
            // The order of the pairs is the order of the bytes. The scales default to 1 and the
            // other values to 0.
            for (const auto& [key, fallback] : {std::pair{"rotation", 0.0f}, {"x", 0.0f}, {"y", 0.0f}, {"scaleX", 1.0f},
                                                {"scaleY", 1.0f}, {"shearX", 0.0f}, {"shearY", 0.0f}, {"length", 0.0f}})
                Float(Number(bone, key, fallback, where));
            // The older member name "transform" is read when "inherit" is not there. If both are
            // present, "inherit" decides.
            Byte(Choice(bone, bone.contains("inherit") ? "inherit" : "transform", kInherits, 0, where));
            Bool(Flag(bone, "skin", false, where));
            if (_nonessential) {
                Int32(Colour(bone, "color", 0x9B9B9BFF, where));
                String(Text(bone, "icon", where));
                Bool(Flag(bone, "visible", true, where));
            }
        });
    }

    void Slots()
    {
        Named("slots", "slot", _slots, [&](const Json& slot, const std::string& name, const std::string& where) {
            String(name);
            Index(_bones, Required(slot, "bone", where), where + ": bone");
            Int32(Colour(slot, "color", 0xFFFFFFFF, where));
            const std::optional<std::string> dark = Text(slot, "dark", where);
            // The dark colour has no alpha, so it is shifted into the low 24 bits: "102030" is
            // read as 0x102030FF and written as 00102030. The top byte of a real one is thus 0,
            // and a word of all ones can stand for none.
            Int32(dark ? Hex(*dark, where) >> 8 : 0xFFFFFFFF);
            Ref(Text(slot, "attachment", where));
            Varint(Choice(slot, "blend", {"normal", "additive", "multiply", "screen"}, 0, where));
            if (_nonessential)
                Bool(Flag(slot, "visible", true, where));
        });
    }

    // The constrained bones: their count, then each index.
    void ConstrainedBones(const Json& constraint, const std::string& where)
    {
        // Shared by the ik, transform and path constraints and by the skins, which list their
        // bones the same way. An absent list is written as a count of 0.
        const Json& bones = List(constraint, "bones", where);
        CountOf(bones.size());
        for (const Json& bone : bones) {
            if (!bone.is_string())
                Fail(where + ": a bone is not a name");
            Index(_bones, bone.template get<std::string>(), where + ": bone");
        }
    }

    void Ik()
    {
        Named("ik", "ik constraint", _ik, [&](const Json& ik, const std::string& name, const std::string& where) {
            String(name);
            Varint(Count(ik, "order", 0, where));
            ConstrainedBones(ik, where);
            Index(_bones, Required(ik, "target", where), where + ": target");
            const float mix = Number(ik, "mix", 1, where), softness = Number(ik, "softness", 0, where);
            // A mix of 0 or 1 is told by the bits alone.
            const uint32_t flags = (Flag(ik, "skin", false, where) ? 1 : 0) |
                                   (Flag(ik, "bendPositive", true, where) ? 2 : 0) |
                                   (Flag(ik, "compress", false, where) ? 4 : 0) |
                                   (Flag(ik, "stretch", false, where) ? 8 : 0) |
                                   (Flag(ik, "uniform", false, where) ? 16 : 0) | (mix != 0 ? 32 : 0) |
                                   (mix != 0 && mix != 1 ? 64 : 0) | (softness != 0 ? 128 : 0);
            // The bits say which floats follow. With the other defaults, a mix of 0.5 gives 2 + 32
            // + 64 = 98 and then the float, a mix of 1 gives 34 and a mix of 0 gives 2, both
            // without one. The floats must come in the order mix, softness.
            Byte(flags);
            if (flags & 64)
                Float(mix);
            if (flags & 128)
                Float(softness);
        });
    }

    // Values whose bit is set only when they are not 0, bit 1 for the first.
    void Bits(uint32_t flags, std::initializer_list<float> values, int firstBit)
    {
        // The bit moves on for a value of 0 as well, so each value keeps its own place. Starting
        // at 3, a rotation of 0 and an x of 5 leave 8 clear, set 16 and write the float 5.
        int bit = firstBit;
        for (const float value : values)
            if (value != 0)
                flags |= 1u << bit++;
            else
                ++bit;
        Byte(flags);
        // The same order as the bits, lowest first, which is what lets a reader assign the floats
        // that are present.
        for (const float value : values)
            if (value != 0)
                Float(value);
    }

    void Transforms()
    {
        Named("transform", "transform constraint", _transform, [&](const Json& t, const std::string& name,
                                                                   const std::string& where) {
            String(name);
            Varint(Count(t, "order", 0, where));
            ConstrainedBones(t, where);
            Index(_bones, Required(t, "target", where), where + ": target");
            // The three switches take the lowest bits and the five offsets the other five, which
            // fills the byte exactly.
            const uint32_t flags = (Flag(t, "skin", false, where) ? 1 : 0) | (Flag(t, "local", false, where) ? 2 : 0) |
                                   (Flag(t, "relative", false, where) ? 4 : 0);
            Bits(flags,
                 {Number(t, "rotation", 0, where), Number(t, "x", 0, where), Number(t, "y", 0, where),
                  Number(t, "scaleX", 0, where), Number(t, "scaleY", 0, where)},
                 3);
            // Taken out first because mixY falls back on mixX and mixScaleY on mixScaleX, so a
            // document may give one number for both axes.
            const float mixX = Number(t, "mixX", 1, where), mixScaleX = Number(t, "mixScaleX", 1, where);
            // A mix is 1 when not given, which is not 0, so it has its bit and its float. With
            // none of these members the byte is 126 and six floats of 1 follow; an explicit 0 is
            // what saves a float.
            Bits(0,
                 {Number(t, "shearY", 0, where), Number(t, "mixRotate", 1, where), mixX, Number(t, "mixY", mixX, where),
                  mixScaleX, Number(t, "mixScaleY", mixScaleX, where), Number(t, "mixShearY", 1, where)},
                 0);
        });
    }

    void Paths()
    {
        Named("path", "path constraint", _path, [&](const Json& p, const std::string& name, const std::string& where) {
            String(name);
            Varint(Count(p, "order", 0, where));
            Bool(Flag(p, "skin", false, where));
            ConstrainedBones(p, where);
            // The target is a slot, not a bone as in the ik and transform constraints, so the
            // index comes from the slots' map.
            Index(_slots, Required(p, "target", where), where + ": target slot");
            const float rotation = Number(p, "rotation", 0, where);
            // Position mode takes bit 0, spacing mode bits 1 and 2, rotate mode bits 3 and 4, and
            // bit 7 says that a rotation follows. Percent, proportional and chain make 1 + 6 + 8 =
            // 15, or 143 with a rotation.
            Byte(Choice(p, "positionMode", {"fixed", "percent"}, 1, where) |
                 Choice(p, "spacingMode", {"length", "fixed", "percent", "proportional"}, 0, where) << 1 |
                 Choice(p, "rotateMode", {"tangent", "chain", "chainScale"}, 0, where) << 3 | (rotation != 0 ? 128 : 0));
            if (rotation != 0)
                Float(rotation);
            const float mixX = Number(p, "mixX", 1, where);
            for (const float value : {Number(p, "position", 0, where), Number(p, "spacing", 0, where),
                                      Number(p, "mixRotate", 1, where), mixX, Number(p, "mixY", mixX, where)})
                Float(value);
        });
    }

    void Physics()
    {
        Named("physics", "physics constraint", _physics, [&](const Json& p, const std::string& name,
                                                             const std::string& where) {
            String(name);
            Varint(Count(p, "order", 0, where));
            Index(_bones, Required(p, "bone", where), where + ": bone");
            const float limit = Number(p, "limit", 5000, where), mass = Number(p, "mass", 1, where);
            // The binary holds the inverse of the mass: a mass of 2 is written as 0.5. A mass of 0
            // or less becomes 0 here, which avoids dividing by zero.
            const float massInverse = mass > 0 ? 1 / mass : 0;
            uint32_t flags = Flag(p, "skin", false, where) ? 1 : 0;
            const float mixes[] = {Number(p, "x", 0, where), Number(p, "y", 0, where), Number(p, "rotate", 0, where),
                                   Number(p, "scaleX", 0, where), Number(p, "shearX", 0, where)};
            // Bit 0 belongs to the skin switch, so the five values take 2, 4, 8, 16 and 32 in the
            // order of the array. A non-zero y alone sets 4.
            for (int i = 0; i < 5; ++i)
                if (mixes[i] != 0)
                    flags |= 2u << i;
            // Limit and mass are left out when they have their defaults of 5000 and 1, and the bit
            // tells a reader which case it has.
            flags |= (limit != 5000 ? 64 : 0) | (massInverse != 1 ? 128 : 0);
            Byte(flags);
            for (const float value : mixes)
                if (value != 0)
                    Float(value);
            if (flags & 64)
                Float(limit);
            const int32_t fps = Integer(p, "fps", 60, where);
            // The rate is written as a single byte, where 256 would turn into 0.
            if (fps < 1 || fps > 255)
                Fail(where + ": fps is not from 1 to 255");
            Byte(static_cast<uint32_t>(fps));
            Float(Number(p, "inertia", 1, where));
            Float(Number(p, "strength", 100, where));
            Float(Number(p, "damping", 1, where));
            // The inverse mass stands between damping and wind, although its bit was settled much
            // earlier.
            if (flags & 128)
                Float(massInverse);
            Float(Number(p, "wind", 0, where));
            Float(Number(p, "gravity", 0, where));
            const float mix = Number(p, "mix", 1, where);
            // The seven switches fill bits 0 to 6 in the order listed and bit 7 says that a mix
            // follows. Here a mix of 0 is written as a float, since just the default of 1 is left
            // out, unlike in the ik constraints.
            uint32_t globals = mix != 1 ? 128 : 0;
            int bit = 0;
            for (const char* key : {"inertiaGlobal", "strengthGlobal", "dampingGlobal", "massGlobal", "windGlobal",
                                    "gravityGlobal", "mixGlobal"})
                globals |= (Flag(p, key, false, where) ? 1u : 0u) << bit++;
            Byte(globals);
            if (mix != 1)
                Float(mix);
        });
    }

    void Skins()
    {
        const Json& skins = List(_root, "skins", "skeleton");
        const Json* defaultSkin = nullptr;
        std::vector<const Json*> named;
        // The default skin has its own place in front of the others wherever the document lists
        // it, so it is picked out first and the rest keep their order.
        for (const Json& skin : skins) {
            const std::string name = Required(Object(skin, "a skin"), "name", "skin");
            if (name == "default")
                defaultSkin = &skin;
            else
                named.push_back(&skin);
        }
        // A default skin without slot entries is no default skin in the binary: the named skins'
        // indices start at 0 then.
        const Json& defaultSlots = defaultSkin ? Entries(*defaultSkin, "attachments", "skin default") : Empty(false);
        if (!defaultSlots.empty())
            _skins.emplace("default", 0);
        // The names are entered before any attachment is written, so a linked mesh may refer to a
        // skin further down. With slot entries in the default skin, a and b get 1 and 2; without
        // them 0 and 1.
        for (const Json* skin : named)
            _skins.emplace((*skin)["name"].template get<std::string>(), static_cast<int>(_skins.size()));

        // The binary has no place for these lists in the default skin, so they are refused instead
        // of being dropped silently.
        if (defaultSkin)
            for (const char* key : {"bones", "ik", "transform", "path", "physics"})
                if (!List(*defaultSkin, key, "skin default").empty())
                    Fail(std::string("skin default: the default skin has no ") + key + " of its own in the binary");
        // Written even when there is no default skin, as a count of 0, because the count of named
        // skins has to follow it.
        SlotEntries(defaultSlots, "skin default");

        CountOf(named.size());
        for (const Json* skin : named) {
            const std::string name = (*skin)["name"].template get<std::string>();
            const std::string where = "skin " + name;
            String(name);
            if (_nonessential)
                Int32(Colour(*skin, "color", kSkinColour, where));
            ConstrainedBones(*skin, where);
            // The kinds follow each other in this order, and each writes a count even when it is
            // empty. The map next to the key is the one its names are looked up in.
            const std::pair<const char*, const std::map<std::string, int, std::less<>>*> kinds[] = {
                {"ik", &_ik}, {"transform", &_transform}, {"path", &_path}, {"physics", &_physics}};
            for (const auto& [key, names] : kinds) {
                const Json& constraints = List(*skin, key, where);
                CountOf(constraints.size());
                for (const Json& constraint : constraints) {
                    if (!constraint.is_string())
                        Fail(where + ": a " + key + " constraint is not a name");
                    Index(*names, constraint.template get<std::string>(), where + ": " + key + " constraint");
                }
            }
            SlotEntries(Entries(*skin, "attachments", where), where);
        }
    }

    void SlotEntries(const Json& slots, const std::string& where)
    {
        CountOf(slots.size());
        for (const auto& [slot, attachments] : slots.items()) {
            const std::string at = where + ", slot " + slot;
            Index(_slots, slot, where + ": slot");
            CountOf(Object(attachments, at).size());
            for (const auto& [key, attachment] : attachments.items()) {
                // This is the name the skin files the attachment under. The attachment's own name
                // is added by Attachment when it differs.
                Ref(key);
                Attachment(key, Object(attachment, at + ", attachment " + key), at + ", attachment " + key);
            }
        }
    }

    void Sequence(const Json& sequence, const std::string& where)
    {
        Varint(Count(sequence, "count", 0, where));
        Varint(Count(sequence, "start", 1, where));
        Varint(Count(sequence, "digits", 0, where));
        Varint(Count(sequence, "setup", 0, where));
    }

    // The count, then plain x, y pairs or, weighted, each vertex's bones.
    void Vertices(const std::vector<float>& raw, std::size_t count, bool weighted, const std::string& where)
    {
        CountOf(count);
        if (!weighted) {
            // Attachment calls values weighted when there are more than two per vertex, so what
            // fails here is too few of them. Written as they are, they would leave a reader taking
            // the next fields for coordinates.
            if (raw.size() != count * 2)
                Fail(where + ": " + std::to_string(raw.size()) + " vertex values for " + std::to_string(count) +
                     " vertices");
            for (const float value : raw)
                Float(value);
            return;
        }
        std::size_t at = 0;
        // Bone counts and bone indices sit among the coordinates as floats. The limit of a million
        // also keeps the multiplication by 4 below far from overflowing.
        const auto whole = [&](float value) {
            if (value < 0 || value != std::floor(value) || value > 1e6f)
                Fail(where + ": weighted vertices do not read");
            return static_cast<uint32_t>(value);
        };
        for (std::size_t v = 0; v < count; ++v) {
            if (at >= raw.size())
                Fail(where + ": weighted vertices end early");
            const uint32_t bones = whole(raw[at++]);
            // Tested before the loop reads, since each bone takes four numbers: its index and
            // three floats. For one vertex, 1, 0, 5, 6, 1 means one bone, index 0 and the floats
            // 5, 6 and 1.
            if (at + bones * 4 > raw.size())
                Fail(where + ": weighted vertices end early");
            CountOf(bones);
            for (uint32_t b = 0; b < bones; ++b, at += 4) {
                const uint32_t bone = whole(raw[at]);
                if (bone >= _bones.size())
                    Fail(where + ": vertex bone " + std::to_string(bone) + " does not exist");
                Marked(Kind::index, bone, static_cast<uint32_t>(_bones.size()), where + ": vertex bone");
                Float(raw[at + 1]);
                Float(raw[at + 2]);
                Float(raw[at + 3]);
            }
        }
        // Numbers left over mean that the vertex count and the list disagree, so the split into
        // vertices above cannot be relied on.
        if (at != raw.size())
            Fail(where + ": weighted vertices do not match the vertex count");
    }

    void Attachment(const std::string& key, const Json& a, const std::string& where)
    {
        // The position is the type code in the low three bits of the first byte, and the numbers
        // in the code below refer to this order.
        const uint32_t type = Choice(a, "type", {"region", "boundingbox", "mesh", "linkedmesh", "path", "point", "clipping"},
                                     0, where);
        const std::optional<std::string> name = Text(a, "name", where), path = Text(a, "path", where);
        // The name is written just when it differs from the key, which already stands in front of
        // the attachment.
        const bool named = name && *name != key;
        const uint32_t colour = Colour(a, "color", 0xFFFFFFFF, where);
        const Json* sequence = Member(a, "sequence");
        // Region, mesh and linked mesh: path 16, colour 32, sequence 64.
        const uint32_t picture = (path ? 16 : 0) | (colour != 0xFFFFFFFF ? 32 : 0) | (sequence ? 64 : 0);
        // Writes the first byte and what it announces: the type in bits 0 to 2, 8 for an own name
        // and the rest by type. A mesh with its own name and a colour gives 2 + 8 + 32 = 42, then
        // the name and the colour. The bounding box, path, point and clipping types use the upper
        // bits differently, so the function leaves before testing them.
        const auto start = [&](uint32_t bits) {
            Byte(type | (named ? 8 : 0) | bits);
            if (named)
                Ref(name);
            if (type == 1 || type > 3)
                return;
            if (bits & 16)
                Ref(path);
            if (bits & 32)
                Int32(colour);
            if (bits & 64)
                Sequence(Object(*sequence, where + ": sequence"), where + ", sequence");
        };
        const auto size = [&] {
            if (_nonessential) {
                Float(Number(a, "width", 0, where));
                Float(Number(a, "height", 0, where));
            }
        };
        // Regions and meshes have their colour in the first byte's bits instead. For these shapes
        // it is an optional field at the end, with another default for a path.
        const auto shapeColour = [&] {
            if (_nonessential)
                Int32(Colour(a, "color", type == 4 ? kPathColour : 0xFFFFFFFF, where));
        };
        std::vector<float> raw = Numbers(a, "vertices", where);
        // A mesh gets its vertex count from its texture coordinates, two per vertex. The other
        // types have to state it.
        const std::size_t count = type == 2 ? Numbers(a, "uvs", where).size() / 2 : Count(a, "vertexCount", 0, where);
        // No member says whether vertices are weighted; the amount of numbers does. Four plain
        // vertices take 8, while four with one bone each take 20.
        const bool weighted = raw.size() > count * 2;
        switch (type) {
        case 0: {  // region
            const float rotation = Number(a, "rotation", 0, where);
            // Here bit 7 announces a rotation. It comes after the path, colour and sequence that
            // start writes, so it cannot be written earlier.
            start(picture | (rotation != 0 ? 128 : 0));
            if (rotation != 0)
                Float(rotation);
            for (const auto& [field, fallback] : {std::pair{"x", 0.0f}, {"y", 0.0f}, {"scaleX", 1.0f}, {"scaleY", 1.0f}})
                Float(Number(a, field, fallback, where));
            // The JSON reader takes a missing size from the atlas, which the binary cannot.
            if (!Member(a, "width") || !Member(a, "height"))
                Fail(where + ": a region needs its width and height");
            Float(Number(a, "width", 0, where));
            Float(Number(a, "height", 0, where));
            break;
        }
        case 1:  // bounding box
        case 6:  // clipping
            // The weighted bit differs by type: 16 for these two, 64 for a path and 128 for a
            // mesh.
            start(weighted ? 16 : 0);
            if (type == 6) {
                const std::optional<std::string> end = Text(a, "end", where);
                if (!end)
                    Fail(where + ": a clipping attachment needs its end slot");
                // The end slot comes before the vertices, which is why the clipping case steps in
                // between.
                Index(_slots, *end, where + ": end slot");
            }
            Vertices(raw, count, weighted, where);
            shapeColour();
            break;
        case 2: {  // mesh
            const std::vector<float> uvs = Numbers(a, "uvs", where);
            const std::vector<float> triangles = Numbers(a, "triangles", where);
            const uint32_t hull = Count(a, "hull", 0, where);
            // The binary holds no triangle count: a mesh of V vertices with a hull of H has 2V - H - 2.
            const long expected = 3 * (2 * static_cast<long>(count) - static_cast<long>(hull) - 2);
            // Four vertices with a hull of 4 make 2 triangles, so 6 indices. The sum is signed
            // because a hull that is too large makes it negative, and then no list matches. A mesh
            // that leaves out its hull counts as having 0.
            if (static_cast<long>(triangles.size()) != expected)
                Fail(where + ": " + std::to_string(triangles.size() / 3) + " triangles, but " + std::to_string(count) +
                     " vertices with a hull of " + std::to_string(hull) + " make " + std::to_string(expected / 3) +
                     " (set the hull)");
            start(picture | (weighted ? 128 : 0));
            Varint(hull);
            Vertices(raw, count, weighted, where);
            // No count goes in front, because a reader has the vertex count already and there are
            // two coordinates per vertex.
            for (const float uv : uvs)
                Float(uv);
            for (const float index : triangles) {
                // The indices were read as floats, so they are checked for being whole and in
                // range before the cast.
                if (index < 0 || index != std::floor(index) || index >= static_cast<float>(count))
                    Fail(where + ": triangle index past the vertices");
                Varint(static_cast<uint32_t>(index));
            }
            if (_nonessential) {
                const std::vector<float> edges = Numbers(a, "edges", where);
                // Unlike the triangles, the edges cannot be derived from the vertices and hull, so
                // their number is written.
                CountOf(edges.size());
                for (const float edge : edges)
                    Varint(static_cast<uint32_t>(edge));
            }
            size();
            break;
        }
        case 3: {  // linked mesh
            start(picture | (Flag(a, "timelines", true, where) ? 128 : 0));
            const std::string skin = Text(a, "skin", where).value_or("default");
            // A linked mesh without a skin means the default one. If that has no slot entries it
            // is not among the skins, and the document is refused here.
            Index(_skins, skin, where + ": skin");
            Ref(Required(a, "parent", where));
            size();
            break;
        }
        case 4: {  // path
            const std::vector<float> lengths = Numbers(a, "lengths", where);
            // One length for three vertices, so 12 vertices have 4. The number is not written, and
            // a list of another size would shift the fields behind it.
            if (lengths.size() != count / 3)
                Fail(where + ": a path of " + std::to_string(count) + " vertices has " + std::to_string(count / 3) +
                     " lengths");
            start((Flag(a, "closed", false, where) ? 16 : 0) | (Flag(a, "constantSpeed", true, where) ? 32 : 0) |
                  (weighted ? 64 : 0));
            Vertices(raw, count, weighted, where);
            for (const float length : lengths)
                Float(length);
            shapeColour();
            break;
        }
        default:  // point
            // A point has no vertices, and its rotation comes before its position.
            start(0);
            Float(Number(a, "rotation", 0, where));
            Float(Number(a, "x", 0, where));
            Float(Number(a, "y", 0, where));
            shapeColour();
            break;
        }
    }

    void Events()
    {
        const Json& events = Entries(_root, "events", "skeleton");
        CountOf(events.size());
        for (const auto& [name, json] : events.items()) {
            const std::string where = "event " + name;
            Object(json, where);
            // Kept for the event keys in the animations, which refer to the event by its index and
            // take its values where they give none.
            EventDefaults e{static_cast<int>(_events.size()), Integer(json, "int", 0, where),
                            Number(json, "float", 0, where), Text(json, "audio", where).has_value(),
                            Number(json, "volume", 1, where), Number(json, "balance", 0, where)};
            String(name);
            Svarint(e.intValue);
            Float(e.floatValue);
            // A missing text is written as an empty one, while a missing audio path is written as
            // none. Whether the volume and balance follow depends on the audio path alone.
            String(Text(json, "string", where).value_or(""));
            String(Text(json, "audio", where));
            if (e.audio) {
                Float(e.volume);
                Float(e.balance);
            }
            _events.emplace(name, e);
        }
    }

    void Animations()
    {
        const Json& animations = Entries(_root, "animations", "skeleton");
        CountOf(animations.size());
        for (const auto& [name, json] : animations.items()) {
            const std::string where = "animation " + name;
            Object(json, where);
            // An unknown section stops the writing, as otherwise its timelines would be missing
            // from the result without a sign.
            for (const auto& [kind, _] : json.items())
                if (std::find(std::begin(kSections), std::end(kSections), kind) == std::end(kSections))
                    Fail(where + ": " + kind + " timelines cannot be written");
            String(name);
            // The timeline total goes before the timelines.
            std::string before = std::move(_out);
            _out.clear();
            // Marks from here on count from the start of the emptied buffer and are corrected once
            // the parts are joined.
            const std::size_t first_mark = marks.size();
            // Starts anew for each animation; the functions that write timelines add to it as they
            // go.
            _timelines = 0;
            SlotTimelines(Entries(json, "slots", where), where);
            BoneTimelines(Entries(json, "bones", where), where);
            IkTimelines(Entries(json, "ik", where), where);
            TransformTimelines(Entries(json, "transform", where), where);
            PathTimelines(Entries(json, "path", where), where);
            PhysicsTimelines(Entries(json, "physics", where), where);
            AttachmentTimelines(Entries(json, "attachments", where), where);
            DrawOrder(List(json, "drawOrder", where), where + ", drawOrder");
            EventKeys(List(json, "events", where), where + ", events");
            std::string timelines = std::move(_out);
            _out = std::move(before);
            Varint(_timelines);
            // The shift covers the bytes written earlier and the total itself: after 100 bytes and
            // a one-byte total, a mark at 2 moves to 103. Run later shifts it again for the header
            // and the string table.
            for (std::size_t i = first_mark; i < marks.size(); ++i)
                marks[i].offset += _out.size();
            _out += timelines;
        }
    }

    // This list just decides which sections are accepted. The order in which they are written is
    // that of the calls in Animations, so a new section needs a change in both.
    static constexpr const char* kSections[] = {"slots",   "bones",       "ik",        "transform", "path",
                                                "physics", "attachments", "drawOrder", "events"};

    // The curve of the segment from this key to the next: linear, stepped or the 4 numbers per value.
    static std::optional<std::vector<float>> Bezier(const Json& key, std::size_t values, bool& stepped,
                                                    const std::string& where)
    {
        // Linear and stepped both return no numbers, and this output tells them apart. It is reset
        // first because callers use one variable for many keys.
        stepped = false;
        const Json* curve = Member(key, "curve");
        if (!curve)
            return std::nullopt;
        if (curve->is_string() && curve->template get<std::string>() == "stepped") {
            stepped = true;
            return std::nullopt;
        }
        // Four numbers for each value that a key animates: 4 for a rotation, 8 for a translation
        // and 16 for an rgba colour.
        if (!curve->is_array() || curve->size() != values * 4 ||
            !std::all_of(curve->begin(), curve->end(), [](const Json& v) { return v.is_number(); }))
            Fail(where + ": curve is not \"stepped\" or " + std::to_string(values * 4) + " numbers");
        std::vector<float> bezier;
        for (const Json& v : *curve)
            bezier.push_back(v.template get<float>());
        return bezier;
    }

    // Values per bezier segment up to the last key, whose own curve leads nowhere.
    static uint32_t BezierCount(const Json& keys, std::size_t values, const std::string& where)
    {
        uint32_t count = 0;
        bool stepped = false;
        // Written as k + 1 < size because size - 1 would wrap around for an empty list. Three
        // translation keys with curves on the first two give 2 + 2 = 4, as a translation has two
        // values.
        for (std::size_t k = 0; k + 1 < keys.size(); ++k)
            if (Bezier(keys[k], values, stepped, where))
                count += static_cast<uint32_t>(values);
        return count;
    }

    // The code of the segment ending at a key, from the key before, and its numbers.
    void Curve(const Json& previous, std::size_t values, const std::string& where)
    {
        bool stepped = false;
        const std::optional<std::vector<float>> bezier = Bezier(previous, values, stepped, where);
        // 0 is linear, 1 stepped and 2 a bezier with its numbers behind it. The bezier total
        // written before the keys comes from the same reading of the curves, so the two agree.
        Byte(bezier ? 2 : stepped ? 1 : 0);
        if (bezier)
            for (const float value : *bezier)
                Float(value);
    }

    static float Time(const Json& key, const std::string& where) { return Number(key, "time", 0, where); }

    // Key count, bezier count, then each key's time and values, and from the second key on the
    // curve that leads to it.
    void CurveKeys(const Json& keys, std::size_t values, const std::string& where, const Write& write)
    {
        Keys(keys, where);
        ++_timelines;
        CountOf(keys.size());
        Varint(BezierCount(keys, values, where));
        for (std::size_t k = 0; k < keys.size(); ++k) {
            Float(Time(keys[k], where));
            // The document keeps a curve on the key where the segment starts, the binary on the
            // key where it ends. The curve of key 0 is therefore written behind the values of key
            // 1, and the first key has none.
            write(keys[k]);
            if (k > 0)
                Curve(keys[k - 1], values, where);
        }
    }

    // Keys with named values and their defaults.
    void ValueKeys(const Json& keys, std::initializer_list<std::pair<const char*, float>> values, const std::string& where)
    {
        // The number of names also fixes the length of the curves, so a kind with x and y expects
        // 8 numbers.
        CurveKeys(keys, values.size(), where, [&](const Json& key) {
            for (const auto& [name, fallback] : values)
                Float(Number(key, name, fallback, where));
        });
    }

    // Keys without curves: the count, then per key its time and what write adds.
    void PlainKeys(const Json& keys, const std::string& where, const Write& write)
    {
        Keys(keys, where);
        ++_timelines;
        CountOf(keys.size());
        for (const Json& key : keys) {
            Float(Time(key, where));
            write(key);
        }
    }

    // Colour channels as bytes: the colour's first `channels` of R, G, B, A.
    void Channels(const Json& key, const char* member, int channels, const std::string& where)
    {
        const uint32_t colour = Hex(Required(key, member, where), where);
        // Goes down from the highest byte with shifts of 24, 16, 8 and 0, so three channels of
        // "102030" give 10 20 30 and the alpha is left out.
        for (int i = 0; i < channels; ++i)
            Byte(colour >> (24 - 8 * i));
    }

    void SlotTimelines(const Json& slots, const std::string& where)
    {
        CountOf(slots.size());
        for (const auto& [slot, timelines] : slots.items()) {
            const std::string at = where + ", slot " + slot;
            Index(_slots, slot, where + ": slot");
            CountOf(Object(timelines, at).size());
            for (const auto& [kind, keys] : timelines.items()) {
                const std::string there = at + ", " + kind;
                if (kind == "attachment") {
                    Byte(0);
                    // A key without a name writes a reference of 0, which means no attachment.
                    PlainKeys(keys, there, [&](const Json& key) { Ref(Text(key, "name", there)); });
                } else if (kind == "rgba" || kind == "rgb") {
                    const int channels = kind == "rgba" ? 4 : 3;
                    Byte(kind == "rgba" ? 1 : 2);
                    CurveKeys(keys, channels, there, [&](const Json& key) { Channels(key, "color", channels, there); });
                } else if (kind == "rgba2" || kind == "rgb2") {
                    const int light = kind == "rgba2" ? 4 : 3;
                    Byte(kind == "rgba2" ? 3 : 4);
                    // A curve covers the light and the dark channels together: rgba2 has 4 + 3 = 7
                    // values and so 28 numbers, rgb2 has 6 and so 24.
                    CurveKeys(keys, light + 3, there, [&](const Json& key) {
                        Channels(key, "light", light, there);
                        Channels(key, "dark", 3, there);
                    });
                } else if (kind == "alpha") {
                    Byte(5);
                    CurveKeys(keys, 1, there, [&](const Json& key) {
                        // Limited before it is scaled, because Byte keeps the low eight bits: 1.5
                        // would come out as 383 and be written as 127. An alpha of 0.5 gives
                        // 127.5, which rounds to 128.
                        const float alpha = std::clamp(Number(key, "value", 1, there), 0.0f, 1.0f);
                        Byte(static_cast<uint32_t>(std::lround(alpha * 255)));
                    });
                } else {
                    Fail(there + " timelines cannot be written");
                }
            }
        }
    }

    void BoneTimelines(const Json& bones, const std::string& where)
    {
        // The code byte, whether the keys hold x and y or one value, and what a missing value
        // counts as. Inside this function the name hides the Kind used for marks.
        struct Kind {
            const char* name;
            uint32_t code;
            bool pair;
            float fallback;
        };
        static constexpr Kind kKinds[] = {{"rotate", 0, false, 0},    {"translate", 1, true, 0}, {"translatex", 2, false, 0},
                                          {"translatey", 3, false, 0}, {"scale", 4, true, 1},     {"scalex", 5, false, 1},
                                          {"scaley", 6, false, 1},     {"shear", 7, true, 0},     {"shearx", 8, false, 0},
                                          {"sheary", 9, false, 0}};
        CountOf(bones.size());
        for (const auto& [bone, timelines] : bones.items()) {
            const std::string at = where + ", bone " + bone;
            Index(_bones, bone, where + ": bone");
            CountOf(Object(timelines, at).size());
            for (const auto& [kind, keys] : timelines.items()) {
                const std::string there = at + ", " + kind;
                if (kind == "inherit") {
                    Byte(10);
                    // These keys have no curve, as an inherit mode is a choice and not a number
                    // that could be blended.
                    PlainKeys(keys, there, [&](const Json& key) { Byte(Choice(key, "inherit", kInherits, 0, there)); });
                    continue;
                }
                const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                                [&](const Kind& k) { return kind == k.name; });
                if (found == std::end(kKinds))
                    Fail(there + " timelines cannot be written");
                Byte(found->code);
                if (found->pair)
                    ValueKeys(keys, {{"x", found->fallback}, {"y", found->fallback}}, there);
                else
                    ValueKeys(keys, {{"value", found->fallback}}, there);
            }
        }
    }

    void IkTimelines(const Json& constraints, const std::string& where)
    {
        CountOf(constraints.size());
        for (const auto& [name, keys] : constraints.items()) {
            const std::string at = where + ", ik " + name;
            Index(_ik, name, where + ": ik constraint");
            Keys(keys, at);
            ++_timelines;
            CountOf(keys.size());
            // A curve covers the mix and the softness, so it has 8 numbers. The keys are written
            // by a loop of their own because CurveKeys would add a separate byte for the curve.
            Varint(BezierCount(keys, 2, at));
            // The curve that leads to a key rides in its flag byte.
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const Json& key = keys[k];
                const float mix = Number(key, "mix", 1, at), softness = Number(key, "softness", 0, at);
                bool stepped = false;
                const std::optional<std::vector<float>> bezier =
                    k > 0 ? Bezier(keys[k - 1], 2, stepped, at) : std::nullopt;
                // With the other defaults, a mix of 0.5 after a stepped key gives 1 + 2 + 8 + 64 =
                // 75. The floats then follow as time, mix, softness and curve, those without a bit
                // being left out.
                Byte((mix != 0 ? 1 : 0) | (mix != 0 && mix != 1 ? 2 : 0) | (softness != 0 ? 4 : 0) |
                     (Flag(key, "bendPositive", true, at) ? 8 : 0) | (Flag(key, "compress", false, at) ? 16 : 0) |
                     (Flag(key, "stretch", false, at) ? 32 : 0) | (k > 0 && stepped ? 64 : 0) | (bezier ? 128 : 0));
                Float(Time(key, at));
                if (mix != 0 && mix != 1)
                    Float(mix);
                if (softness != 0)
                    Float(softness);
                if (bezier)
                    for (const float value : *bezier)
                        Float(value);
            }
        }
    }

    void TransformTimelines(const Json& constraints, const std::string& where)
    {
        CountOf(constraints.size());
        for (const auto& [name, keys] : constraints.items()) {
            const std::string at = where + ", transform " + name;
            Index(_transform, name, where + ": transform constraint");
            // Six values make 24 numbers per curve. As in the setup values, a missing mixY takes
            // this key's mixX and a missing mixScaleY its mixScaleX.
            CurveKeys(keys, 6, at, [&](const Json& key) {
                const float mixX = Number(key, "mixX", 1, at), mixScaleX = Number(key, "mixScaleX", 1, at);
                for (const float value : {Number(key, "mixRotate", 1, at), mixX, Number(key, "mixY", mixX, at), mixScaleX,
                                          Number(key, "mixScaleY", mixScaleX, at), Number(key, "mixShearY", 1, at)})
                    Float(value);
            });
        }
    }

    void PathTimelines(const Json& constraints, const std::string& where)
    {
        CountOf(constraints.size());
        for (const auto& [name, timelines] : constraints.items()) {
            const std::string at = where + ", path " + name;
            Index(_path, name, where + ": path constraint");
            CountOf(Object(timelines, at).size());
            for (const auto& [kind, keys] : timelines.items()) {
                const std::string there = at + ", " + kind;
                if (kind == "position" || kind == "spacing") {
                    Byte(kind == "position" ? 0 : 1);
                    ValueKeys(keys, {{"value", 0}}, there);
                } else if (kind == "mix") {
                    Byte(2);
                    // The rotation's mix goes first, and a curve over the three values has 12
                    // numbers.
                    CurveKeys(keys, 3, there, [&](const Json& key) {
                        const float mixX = Number(key, "mixX", 1, there);
                        Float(Number(key, "mixRotate", 1, there));
                        Float(mixX);
                        Float(Number(key, "mixY", mixX, there));
                    });
                } else {
                    Fail(there + " timelines cannot be written");
                }
            }
        }
    }

    void PhysicsTimelines(const Json& constraints, const std::string& where)
    {
        // The codes are written out because they skip 3, so a position in the list would not do.
        static constexpr std::pair<const char*, uint32_t> kKinds[] = {
            {"inertia", 0}, {"strength", 1}, {"damping", 2}, {"mass", 4}, {"wind", 5}, {"gravity", 6}, {"mix", 7}};
        CountOf(constraints.size());
        // Named constraints are written one higher than their index to leave 0 free for the empty
        // name. With two constraints the values run from 0 to 2 and the limit is 3.
        for (const auto& [name, timelines] : constraints.items()) {
            const std::string at = where + ", physics " + name;
            // 0 stands for every physics constraint.
            Marked(Kind::index,
                   name.empty() ? 0 : static_cast<uint32_t>(Find(_physics, name, where + ": physics constraint")) + 1,
                   static_cast<uint32_t>(_physics.size() + 1), where + ": physics constraint");
            CountOf(Object(timelines, at).size());
            for (const auto& [kind, keys] : timelines.items()) {
                const std::string there = at + ", " + kind;
                if (kind == "reset") {
                    Byte(8);
                    // A reset key holds nothing but its time.
                    PlainKeys(keys, there, [](const Json&) {});
                    continue;
                }
                const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                                [&](const auto& k) { return kind == k.first; });
                if (found == std::end(kKinds))
                    Fail(there + " timelines cannot be written");
                Byte(found->second);
                ValueKeys(keys, {{"value", 0}}, there);
            }
        }
    }

    void AttachmentTimelines(const Json& skins, const std::string& where)
    {
        CountOf(skins.size());
        for (const auto& [skin, slots] : skins.items()) {
            const std::string at = where + ", skin " + skin;
            Index(_skins, skin, where + ": skin");
            CountOf(Object(slots, at).size());
            for (const auto& [slot, attachments] : slots.items()) {
                const std::string there = at + ", slot " + slot;
                Index(_slots, slot, at + ": slot");
                // One entry per timeline, each naming its attachment.
                std::size_t count = 0;
                // The count stands before the entries, so it is added up in a pass of its own. One
                // attachment with deform and sequence and another with deform make 3 entries, and
                // the first name is written twice. This pass also checks the types for the loop
                // below.
                for (const auto& [name, timelines] : Object(attachments, there).items())
                    count += Object(timelines, there + ", attachment " + name).size();
                CountOf(count);
                for (const auto& [name, timelines] : attachments.items()) {
                    for (const auto& [kind, keys] : timelines.items()) {
                        const std::string here = there + ", attachment " + name + ", " + kind;
                        Ref(name);
                        if (kind == "deform")
                            DeformKeys(keys, here);
                        else if (kind == "sequence")
                            SequenceKeys(keys, here);
                        else
                            Fail(here + " timelines cannot be written");
                    }
                }
            }
        }
    }

    // Unlike other curve keys, a deform key's curve code sits between its time and its vertices.
    void DeformKeys(const Json& keys, const std::string& where)
    {
        Byte(0);
        Keys(keys, where);
        ++_timelines;
        CountOf(keys.size());
        // The whole set of vertices shares one curve, so it counts as a single value with 4
        // numbers.
        Varint(BezierCount(keys, 1, where));
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Json& key = keys[k];
            Float(Time(key, where));
            if (k > 0)
                Curve(keys[k - 1], 1, where);
            const std::vector<float> vertices = Numbers(key, "vertices", where);
            // Counts numbers, not vertices. A 0 ends the key, and the offset is then not written.
            Varint(static_cast<uint32_t>(vertices.size()));
            if (vertices.empty())
                continue;
            Varint(Count(key, "offset", 0, where));
            for (const float value : vertices)
                Float(value);
        }
    }

    void SequenceKeys(const Json& keys, const std::string& where)
    {
        Byte(1);
        float delay = 0;  // a key without one keeps the delay before it
        PlainKeys(keys, where, [&](const Json& key) {
            const uint32_t mode = Choice(
                key, "mode", {"hold", "once", "loop", "pingpong", "onceReverse", "loopReverse", "pingpongReverse"}, 0,
                where);
            // The mode takes the low four bits, enough for its seven names, and the frame index
            // lies above: index 3 with "loop" is 3 * 16 + 2 = 50.
            Int32(Count(key, "index", 0, where) << 4 | mode);
            // The variable lives outside the keys' function, so it carries over: delays of 0.1,
            // none and 0.2 are written as 0.1, 0.1 and 0.2.
            delay = Number(key, "delay", delay, where);
            Float(delay);
        });
    }

    void DrawOrder(const Json& keys, const std::string& where)
    {
        Keys(keys, where);
        // The count below is written for every animation, even as 0, but an empty list is no
        // timeline and must not raise the total. The event keys follow the same rule.
        if (!keys.empty())
            ++_timelines;
        CountOf(keys.size());
        for (const Json& key : keys) {
            Float(Time(key, where));
            const Json& offsets = List(key, "offsets", where);
            // The offsets are written in the document's order, and a key without any is still
            // written, with a count of 0.
            CountOf(offsets.size());
            for (const Json& offset : offsets) {
                Object(offset, where + ": an offset");
                Index(_slots, Required(offset, "slot", where), where + ": slot");
                // A negative offset is the int32's bits: five bytes.
                Varint(static_cast<uint32_t>(Integer(offset, "offset", 0, where)));
            }
        }
    }

    void EventKeys(const Json& keys, const std::string& where)
    {
        Keys(keys, where);
        if (!keys.empty())
            ++_timelines;
        CountOf(keys.size());
        for (const Json& key : keys) {
            Float(Time(key, where));
            const std::string name = Required(key, "name", where);
            // Events have a map of their own because a key needs the event's defaults as well as
            // its index, so the shared lookup does not fit.
            const auto found = _events.find(name);
            if (found == _events.end())
                Fail(where + ": event " + name + " does not exist");
            const EventDefaults& e = found->second;
            Marked(Kind::index, static_cast<uint32_t>(e.index), static_cast<uint32_t>(_events.size()), where + ": event");
            // A number the key leaves out is taken from the event and written in full.
            Svarint(Integer(key, "int", e.intValue, where));
            Float(Number(key, "float", e.floatValue, where));
            // Null: the event's own text.
            String(Text(key, "string", where));
            // Decided by the event, not by the key: the volume and balance of a key are ignored
            // when its event has no audio path.
            if (e.audio) {
                Float(Number(key, "volume", e.volume, where));
                Float(Number(key, "balance", e.balance, where));
            }
        }
    }

    // What an event key needs from its event: the index, the values to fall back on, and whether
    // the volume and balance are written.
    struct EventDefaults {
        int index;
        int32_t intValue;
        float floatValue;
        bool audio;
        float volume, balance;
    };

    const Json& _root;
    const bool _nonessential;
    // The bytes of the part being written. Run and Animations move it aside and put it back, so
    // its length is not the position in the finished result.
    std::string _out;
    // The texts in the order of their first use. The map below finds the position of a text
    // already in it.
    std::vector<std::string> _table;
    std::map<std::string, uint32_t, std::less<>> _tableIndex;
    // Each name with its index. A map is filled by the section of its kind and read by later ones,
    // so a lookup before that section has run would find nothing.
    std::map<std::string, int, std::less<>> _bones, _slots, _ik, _transform, _path, _physics, _skins;
    std::map<std::string, EventDefaults, std::less<>> _events;
    uint32_t _timelines = 0;
};

}  // namespace

std::string SkeletonBinaryWriter::Write(const nlohmann::json& skeleton) { return Write(skeleton, Options{}); }

std::string SkeletonBinaryWriter::Write(const nlohmann::json& skeleton, const Options& options)
{
    // This JSON type sorts the members of an object by name. Events, animations and the slots of a
    // skin are therefore written alphabetically, while bones, slots and constraints come from
    // arrays and keep the document's order.
    Emitter<nlohmann::json> emitter(skeleton, options.nonessential);
    std::string bytes = emitter.Run();
    // Handed over after Run has succeeded, so a refused document leaves the caller's list as it
    // was. Otherwise the old contents are replaced.
    if (options.marks)
        *options.marks = std::move(emitter.marks);
    return bytes;
}

}  // namespace zav::Spine::Testing
