/*
 * Compares two SkeletonData field by field and gives the path to the first difference as text, or
 * an empty string when there is none. First builds a Recorder, whose compare() walks the header
 * fields, bones, slots, constraints, skins, events and animations in that order. Mismatches go to
 * differ(), which writes the stack of open Scopes and both values into first; once first is
 * non-empty, later checks do nothing. Pointers into the two datas cannot be compared by address,
 * so attachments become places, and regions and events become names, before they are compared.
 */
#include "Support/SkeletonDataDiff.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Spine/Atlas.h"

namespace zav::Spine::Testing {

namespace {

// KindName indexes this table by the enum's value, so the names must stand in the order of
// Timeline::Kind.
constexpr const char* kTimelineKindNames[] = {
    "rotate", "translate", "translateX", "translateY", "scale", "scaleX", "scaleY", "shear", "shearX", "shearY",
    "inherit", "rgba", "rgb", "alpha", "rgba2", "rgb2", "attachment", "deform", "sequence", "drawOrder", "event",
    "ik", "transform", "pathPosition", "pathSpacing", "pathMix", "physicsInertia", "physicsStrength",
    "physicsDamping", "physicsMass", "physicsWind", "physicsGravity", "physicsMix", "physicsReset"};
// Fails the build when a kind is added before physicsReset without a name here: the 34 names need
// physicsReset to be 33. It checks the number of names, not their order, and a kind added after
// physicsReset would slip past it.
static_assert(std::size(kTimelineKindNames) == static_cast<std::size_t>(Timeline::Kind::physicsReset) + 1);

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A description compared and shown as it is, not quoted as a name.
struct Plain {
    // A type of its own, so that overload resolution picks the show() that adds no quotes.
    std::string text;
};

std::string KindName(Timeline::Kind kind) { return kTimelineKindNames[static_cast<std::size_t>(kind)]; }

std::string Indexed(std::string_view field, std::size_t i)
{
    return std::string(field) + "[" + std::to_string(i) + "]";
}

// Where each attachment of a data is, so that pointers into two datas compare by place.
class Places {
public:
    // Keeps the addresses of the attachments inside data, so data must outlive this object and its
    // skins must not change meanwhile.
    explicit Places(const SkeletonData& data)
    {
        // The entries are bound by reference because the address of the stored attachment is the
        // key; a copy's address would match no pointer held elsewhere. A typical text is: skin 0,
        // slot 3, 'hat'. Skins and slots go in by index, which works across two datas because
        // skins are compared in list order too.
        for (std::size_t skin = 0; skin < data.skins.size(); ++skin)
            for (std::size_t slot = 0; slot < data.skins[skin].attachments.size(); ++slot)
                for (const auto& [key, attachment] : data.skins[skin].attachments[slot])
                    _places[&attachment] = "skin " + std::to_string(skin) + ", slot " + std::to_string(slot) + ", " +
                                           Quoted(key);
    }

    std::string of(const Attachment* attachment) const
    {
        if (!attachment)
            return "none";
        // The pointer is only looked up, not followed, so one that leads outside the skins still
        // gets a text.
        const auto found = _places.find(attachment);
        return found == _places.end() ? "an attachment outside the skins" : found->second;
    }

private:
    std::unordered_map<const Attachment*, std::string> _places;
};

// Walks both datas side by side and keeps the first difference, named by the path of items to it.
class Recorder {
public:
    // Both datas are held by reference, while the tolerance is copied. The two place tables are
    // built here, before any comparison, since skins and timelines both look attachments up in
    // them.
    Recorder(const SkeletonData& a, const SkeletonData& b, const Tolerance& tolerance)
        : _a(a), _b(b), _tolerance(tolerance), _placesA(a), _placesB(b)
    {
    }

    // Doubles as the stop flag: empty means no difference so far, and differ() never leaves it
    // empty.
    std::string first;

    // Meant for one call per Recorder, as nothing clears first. The order decides what gets
    // reported: a different hash hides everything after it, and a fault in a skin is named there
    // rather than through a timeline that uses the attachment.
    void compare()
    {
        check("hash", _a.hash, _b.hash);
        check("version", _a.version, _b.version);
        check("images", _a.images, _b.images);
        check("audio", _a.audio, _b.audio);
        check("x", _a.x, _b.x);
        check("y", _a.y, _b.y);
        check("width", _a.width, _b.width);
        check("height", _a.height, _b.height);
        check("referenceScale", _a.referenceScale, _b.referenceScale);
        check("fps", _a.fps, _b.fps);
        // Bones are paired by index, so the same bones in another order count as a difference,
        // first seen in their names.
        each("bones", _a.bones, _b.bones, [&](const BoneData& x, const BoneData& y) {
            check("name", x.name, y.name);
            check("parent", x.parent, y.parent);
            check("length", x.length, y.length);
            check("x", x.x, y.x);
            check("y", x.y, y.y);
            check("rotation", x.rotation, y.rotation);
            check("scaleX", x.scaleX, y.scaleX);
            check("scaleY", x.scaleY, y.scaleY);
            check("shearX", x.shearX, y.shearX);
            check("shearY", x.shearY, y.shearY);
            check("inherit", x.inherit, y.inherit);
            check("skinRequired", x.skinRequired, y.skinRequired);
        });
        each("slots", _a.slots, _b.slots, [&](const SlotData& x, const SlotData& y) {
            check("name", x.name, y.name);
            check("bone", x.bone, y.bone);
            check("color", x.color, y.color);
            check("hasDark", x.hasDark, y.hasDark);
            check("dark", x.dark, y.dark);
            check("attachment", x.attachment, y.attachment);
            check("blendMode", x.blendMode, y.blendMode);
        });
        each("ikConstraints", _a.ikConstraints, _b.ikConstraints, [&](const auto& x, const auto& y) {
            constraint(x, y);
            check("mix", x.mix, y.mix);
            check("softness", x.softness, y.softness);
            check("bendDirection", x.bendDirection, y.bendDirection);
            check("compress", x.compress, y.compress);
            check("stretch", x.stretch, y.stretch);
            check("uniform", x.uniform, y.uniform);
        });
        each("transformConstraints", _a.transformConstraints, _b.transformConstraints,
             [&](const auto& x, const auto& y) {
                 constraint(x, y);
                 check("mixRotate", x.mixRotate, y.mixRotate);
                 check("mixX", x.mixX, y.mixX);
                 check("mixY", x.mixY, y.mixY);
                 check("mixScaleX", x.mixScaleX, y.mixScaleX);
                 check("mixScaleY", x.mixScaleY, y.mixScaleY);
                 check("mixShearY", x.mixShearY, y.mixShearY);
                 check("offsetRotation", x.offsetRotation, y.offsetRotation);
                 check("offsetX", x.offsetX, y.offsetX);
                 check("offsetY", x.offsetY, y.offsetY);
                 check("offsetScaleX", x.offsetScaleX, y.offsetScaleX);
                 check("offsetScaleY", x.offsetScaleY, y.offsetScaleY);
                 check("offsetShearY", x.offsetShearY, y.offsetShearY);
                 check("local", x.local, y.local);
                 check("relative", x.relative, y.relative);
             });
        each("pathConstraints", _a.pathConstraints, _b.pathConstraints, [&](const auto& x, const auto& y) {
            constraint(x, y);
            check("positionMode", x.positionMode, y.positionMode);
            check("spacingMode", x.spacingMode, y.spacingMode);
            check("rotateMode", x.rotateMode, y.rotateMode);
            check("offsetRotation", x.offsetRotation, y.offsetRotation);
            check("position", x.position, y.position);
            check("spacing", x.spacing, y.spacing);
            check("mixRotate", x.mixRotate, y.mixRotate);
            check("mixX", x.mixX, y.mixX);
            check("mixY", x.mixY, y.mixY);
        });
        // Does not go through constraint(), because a physics constraint has a single bone where
        // the others have a list of bones and a target.
        each("physicsConstraints", _a.physicsConstraints, _b.physicsConstraints, [&](const auto& x, const auto& y) {
            check("name", x.name, y.name);
            check("order", x.order, y.order);
            check("skinRequired", x.skinRequired, y.skinRequired);
            check("bone", x.bone, y.bone);
            check("x", x.x, y.x);
            check("y", x.y, y.y);
            check("rotate", x.rotate, y.rotate);
            check("scaleX", x.scaleX, y.scaleX);
            check("shearX", x.shearX, y.shearX);
            check("limit", x.limit, y.limit);
            check("step", x.step, y.step);
            // Names for the elements of global, in the array's order, so that a difference reads
            // massGlobal rather than a bare index. The assertion below ties the number of names to
            // the array's size.
            static const char* const kGlobal[] = {"inertiaGlobal", "strengthGlobal", "dampingGlobal", "massGlobal",
                                                  "windGlobal",    "gravityGlobal",  "mixGlobal"};
            static_assert(std::size(kGlobal) == std::tuple_size_v<decltype(x.global)>);
            for (std::size_t g = 0; g < x.global.size(); ++g)
                check(kGlobal[g], x.global[g], y.global[g]);
            check("inertia", x.inertia, y.inertia);
            check("strength", x.strength, y.strength);
            check("damping", x.damping, y.damping);
            check("massInverse", x.massInverse, y.massInverse);
            check("wind", x.wind, y.wind);
            check("gravity", x.gravity, y.gravity);
            check("mix", x.mix, y.mix);
        });
        // Skins come before animations, so by the time timelines are compared the attachments they
        // point to have already matched.
        each("skins", _a.skins, _b.skins, [&](const Skin& x, const Skin& y) { skin(x, y); });
        // The name itself is not checked inside, since byName() has paired the items by it.
        byName("events", _a.events, _b.events, [&](const EventData& x, const EventData& y) {
            check("intValue", x.intValue, y.intValue);
            check("floatValue", x.floatValue, y.floatValue);
            check("stringValue", x.stringValue, y.stringValue);
            check("audio", x.audio, y.audio);
            check("volume", x.volume, y.volume);
            check("balance", x.balance, y.balance);
        });
        // Animations are held through pointers, hence the arrows here and the two branches in
        // nameOf().
        byName("animations", _a.animations, _b.animations, [&](const auto& x, const auto& y) {
            check("duration", x->duration, y->duration);
            timelines(x->timelines, y->timelines);
        });
    }

private:
    // The checks made until the scope ends are inside `where`.
    class Scope {
    public:
        // Pushes one step of the path, which the destructor pops on every way out, early returns
        // included. The object needs a variable name: an unnamed temporary would pop its step
        // before the checks ran.
        Scope(std::vector<std::string>& path, std::string where) : _path(path) { _path.push_back(std::move(where)); }
        ~Scope() { _path.pop_back(); }
        // A copy would pop the path a second time.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::vector<std::string>& _path;
    };

    // Loops and checks ask this so that work stops at the first difference.
    bool done() const { return !first.empty(); }

    void differ(std::string_view field, const std::string& a, const std::string& b)
    {
        // Keeps the first difference even when a caller did not ask done() beforehand.
        if (done())
            return;
        // Steps are joined by commas and the last one ends in a colon. With the path bones[2]
        // 'arm', a length of 10 against 12 gives: bones[2] 'arm': length: 10 vs 12. The last step
        // is found by address, so an earlier step with the same text is not mistaken for it.
        for (const std::string& where : _path)
            first += where + (&where == &_path.back() ? ": " : ", ");
        first += std::string(field) + ": " + a + " vs " + b;
    }

    // Equality and its text, per kind of value.
    bool same(float a, float b) const
    {
        // The allowance grows with the larger magnitude. With absolute 0.001 and relative 0.0001,
        // 1000 and 1000.05 may differ by about 0.101, so their gap of 0.05 passes. The exact test
        // comes first because two equal infinities have a NaN difference. A NaN matches nothing,
        // not even another NaN.
        return a == b ||
               std::fabs(a - b) <= _tolerance.absolute + _tolerance.relative * std::max(std::fabs(a), std::fabs(b));
    }
    bool same(const std::string& a, const std::string& b) const { return a == b; }
    bool same(const Plain& a, const Plain& b) const { return a.text == b.text; }
    template <typename T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    bool same(T a, T b) const
    {
        return a == b;
    }
    bool same(const Color& a, const Color& b) const
    {
        // Each channel gets the float tolerance by itself.
        return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
    }
    // Regions count as equal when their names are, whichever atlas object they sit in; their other
    // fields are not looked at. A null shows as none without quotes, so it differs from a region
    // that is named none.
    bool same(const AtlasRegion* a, const AtlasRegion* b) const { return show(a) == show(b); }
    bool same(const Attachment::Weight& a, const Attachment::Weight& b) const
    {
        // The bone must match exactly; only the position and the weight get the tolerance.
        return a.bone == b.bone && same(a.x, b.x) && same(a.y, b.y) && same(a.weight, b.weight);
    }

    static std::string show(float value)
    {
        char text[32];
        // Writes the shortest text that reads back as the same float, so two values that differ
        // never print alike. The buffer is ample for that form, and as to_chars adds no
        // terminating zero, the string is cut at the returned end.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return std::string(text, end);
    }
    // The quotes keep an empty string visible in the message.
    static std::string show(const std::string& text) { return Quoted(text); }
    static std::string show(const Plain& plain) { return plain.text; }
    template <typename T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    static std::string show(T value)
    {
        // Enums and bools print as numbers, so true shows as 1. Where a name is wanted, as for
        // timeline kinds, the caller passes a Plain instead.
        return std::to_string(static_cast<long long>(value));
    }
    static std::string show(const Color& c)
    {
        return "(" + show(c.r) + ", " + show(c.g) + ", " + show(c.b) + ", " + show(c.a) + ")";
    }
    static std::string show(const AtlasRegion* region) { return region ? Quoted(region->name) : "none"; }
    static std::string show(const Attachment::Weight& w)
    {
        return "{bone " + show(w.bone) + ", " + show(w.x) + ", " + show(w.y) + ", " + show(w.weight) + "}";
    }

    template <typename T>
    void check(std::string_view field, const T& a, const T& b)
    {
        // The texts are built only for a real mismatch, so equal fields cost no string work. A new
        // field type needs both a same() and a show() overload.
        if (!done() && !same(a, b))
            differ(field, show(a), show(b));
    }

    // The sizes; false, noted, when they differ.
    bool sized(std::string_view field, std::size_t a, std::size_t b)
    {
        // Reported under the field's name with the word count, as in: bones count: 12 vs 13.
        if (a != b)
            differ(std::string(field) + " count", std::to_string(a), std::to_string(b));
        // Also false when an earlier difference is on record, which lets callers leave at once;
        // true therefore means equal sizes and nothing found yet.
        return !done();
    }

    template <typename T>
    void check(std::string_view field, const std::vector<T>& a, const std::vector<T>& b)
    {
        // Equal sizes are needed below, since this form of std::mismatch takes only the start of b
        // and reads as many items as a has.
        if (!sized(field, a.size(), b.size()))
            return;
        const auto [x, y] =
            std::mismatch(a.begin(), a.end(), b.begin(), [&](const T& s, const T& t) { return same(s, t); });
        // Only the first unequal element is named: uvs of 0, 0.5, 1 against 0, 0.5, 0.9 give
        // uvs[2]: 1 vs 0.9, if the tolerance is smaller than that gap.
        if (x != a.end())
            differ(Indexed(field, static_cast<std::size_t>(x - a.begin())), show(*x), show(*y));
    }

    // Items of two lists in turn, each named by its index (and name, if it has one).
    template <typename T, typename Item>
    void each(std::string_view field, const std::vector<T>& a, const std::vector<T>& b, Item item)
    {
        if (!sized(field, a.size(), b.size()))
            return;
        for (std::size_t i = 0; i < a.size() && !done(); ++i) {
            // The name in the label comes from the first list; if the second list's name differs,
            // the item's own check reports it.
            const Scope scope(_path, Indexed(field, i) + label(a[i]));
            item(a[i], b[i]);
        }
    }

    template <typename T>
    static std::string label(const T& item)
    {
        // Key has a name member too, but there it is a compared value rather than the key's
        // identity, so keys are labelled by index alone.
        if constexpr (requires { item.name; } && !std::is_same_v<T, Key>)
            return " " + Quoted(item.name);
        else
            return "";
    }

    template <typename T>
    static const std::string& nameOf(const T& item)
    {
        // Chosen at compile time: items reached through a pointer take the first branch, plain
        // structs the second. The result refers into the item, so it lives as long as the list
        // does.
        if constexpr (requires { item->name; })
            return item->name;
        else
            return item.name;
    }

    // Items of two lists matched by name: the JSON reader takes these in name order, the binary one
    // in file order.
    template <typename T, typename Item>
    void byName(std::string_view field, const std::vector<T>& a, const std::vector<T>& b, Item item)
    {
        if (!sized(field, a.size(), b.size()))
            return;
        for (std::size_t i = 0; i < a.size() && !done(); ++i) {
            // A linear search for each item, in the second list's own order.
            const auto match = std::find_if(b.begin(), b.end(), [&](const T& y) { return nameOf(y) == nameOf(a[i]); });
            // Ends the walk of this list with a message such as: events: 'jump' vs none of that
            // name.
            if (match == b.end())
                return differ(field, Quoted(nameOf(a[i])), "none of that name");
            // The path holds the name instead of an index, because the same item may have
            // different indexes in the two lists.
            const Scope scope(_path, std::string(field) + " " + Quoted(nameOf(a[i])));
            item(a[i], *match);
        }
    }

    // Timelines sorted by kind, target and attachment, for the same reason.
    void timelines(const std::vector<Timeline>& a, const std::vector<Timeline>& b)
    {
        if (!sized("timelines", a.size(), b.size()))
            return;
        // Sorts pointers paired with their keys, so the compared lists stay as they are. The place
        // text stands in for the attachment pointer, whose address would order differently in each
        // data.
        const auto sorted = [](const std::vector<Timeline>& list, const Places& places) {
            std::vector<std::pair<std::tuple<Timeline::Kind, int, std::string>, const Timeline*>> order;
            for (const Timeline& t : list)
                order.push_back({{t.kind, t.target, places.of(t.attachment)}, &t});
            // Stable, so timelines with the same kind, target and place keep their list order and
            // are paired first with first.
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            return order;
        };
        // Each list is looked up in the places of its own data; with the other table its
        // attachments would not be found.
        const auto x = sorted(a, _placesA), y = sorted(b, _placesB);
        for (std::size_t i = 0; i < x.size() && !done(); ++i) {
            // The heading is taken from the first data only. If one side has rotate timelines for
            // 1 and 2 and the other for 1 and 3, the second pair is headed rotate timeline of 2,
            // and timeline() then reports target: 2 vs 3.
            const auto& [kind, target, place] = x[i].first;
            const Scope scope(_path, KindName(kind) + " timeline of " + std::to_string(target) +
                                         (x[i].second->attachment ? " (" + place + ")" : ""));
            timeline(*x[i].second, *y[i].second);
        }
    }

    // The fields shared by the ik, transform and path constraints; each caller adds its own after
    // them.
    template <typename Data>
    void constraint(const Data& x, const Data& y)
    {
        check("name", x.name, y.name);
        check("order", x.order, y.order);
        check("skinRequired", x.skinRequired, y.skinRequired);
        check("bones", x.bones, y.bones);
        check("target", x.target, y.target);
    }

    void skin(const Skin& x, const Skin& y)
    {
        check("name", x.name, y.name);
        check("bones", x.bones, y.bones);
        check("constraints", x.constraints, y.constraints);
        // From here on one slot index is valid in both attachment lists.
        if (!sized("slots", x.attachments.size(), y.attachments.size()))
            return;
        for (std::size_t slot = 0; slot < x.attachments.size() && !done(); ++slot) {
            const auto& s = x.attachments[slot];
            const auto& t = y.attachments[slot];
            // When just one side is empty the slot goes on, and the keys check below reports the
            // counts.
            if (s.empty() && t.empty())
                continue;
            // The slot's name is only added when the index lies within the slot list, as a skin's
            // attachment list has a length of its own.
            const std::string name = slot < _a.slots.size() ? " " + Quoted(_a.slots[slot].name) : "";
            const Scope scope(_path, "slot " + std::to_string(slot) + name);
            std::vector<std::string> keys, others;
            for (const auto& entry : s)
                keys.push_back(entry.first);
            for (const auto& entry : t)
                others.push_back(entry.first);
            // Must come before the paired loop: it proves that both maps have the same keys in the
            // same iteration order. If they do not, done() keeps the loop from starting, so j,
            // which is not tested against its end, cannot run past it.
            check("keys", keys, others);
            for (auto i = s.begin(), j = t.begin(); i != s.end() && !done(); ++i, ++j) {
                const Scope in(_path, Quoted(i->first));
                attachment(i->second, j->second);
            }
        }
    }

    // Every field is compared whatever the type, so fields that a type does not use must hold the
    // same values in both datas as well. The type goes first, which makes a wrong type the
    // reported cause rather than one of its effects.
    void attachment(const Attachment& x, const Attachment& y)
    {
        check("type", x.type, y.type);
        check("key", x.key, y.key);
        check("name", x.name, y.name);
        check("path", x.path, y.path);
        check("region", x.region, y.region);
        check("color", x.color, y.color);
        check("x", x.x, y.x);
        check("y", x.y, y.y);
        check("rotation", x.rotation, y.rotation);
        check("scaleX", x.scaleX, y.scaleX);
        check("scaleY", x.scaleY, y.scaleY);
        check("width", x.width, y.width);
        check("height", x.height, y.height);
        check("weighted", x.weighted, y.weighted);
        check("vertexCount", x.vertexCount, y.vertexCount);
        check("vertices", x.vertices, y.vertices);
        check("boneCounts", x.boneCounts, y.boneCounts);
        check("weights", x.weights, y.weights);
        check("uvs", x.uvs, y.uvs);
        check("triangles", x.triangles, y.triangles);
        check("hull", x.hull, y.hull);
        // Points to another attachment, so the two are compared by place within their own data.
        check("timelineAttachment", Plain{_placesA.of(x.timelineAttachment)}, Plain{_placesB.of(y.timelineAttachment)});
        check("closed", x.closed, y.closed);
        check("constantSpeed", x.constantSpeed, y.constantSpeed);
        check("lengths", x.lengths, y.lengths);
        check("endSlot", x.endSlot, y.endSlot);
        check("hasSequence", x.hasSequence, y.hasSequence);
        check("sequence.count", x.sequence.count, y.sequence.count);
        check("sequence.start", x.sequence.start, y.sequence.start);
        check("sequence.digits", x.sequence.digits, y.sequence.digits);
        check("sequence.setupIndex", x.sequence.setupIndex, y.sequence.setupIndex);
        check("regions", x.regions, y.regions);
    }

    void timeline(const Timeline& x, const Timeline& y)
    {
        // Kind, target and attachment are checked although the lists were sorted by them, since
        // equal positions after sorting do not mean equal keys. Kinds are passed as names to make
        // the message readable.
        check("kind", Plain{KindName(x.kind)}, Plain{KindName(y.kind)});
        check("target", x.target, y.target);
        check("attachment", Plain{_placesA.of(x.attachment)}, Plain{_placesB.of(y.attachment)});
        // Taken from the first timeline for both. That holds because different kinds have already
        // been recorded above, and each() then visits no keys.
        const std::size_t count = static_cast<std::size_t>(x.valueCount());
        each("keys", x.keys, y.keys, [&](const Key& s, const Key& t) {
            check("time", s.time, t.time);
            // Copies just the leading values that this kind of timeline uses; whatever the rest of
            // the storage holds is not compared.
            check("values", std::vector<float>(s.values.begin(), s.values.begin() + count),
                  std::vector<float>(t.values.begin(), t.values.begin() + count));
            check("curve", s.curve, t.curve);
            check("bezier", s.bezier, t.bezier);
            check("name", s.name, t.name);
            check("hasName", s.hasName, t.hasName);
            check("drawOrder", s.drawOrder, t.drawOrder);
            check("vertices", s.vertices, t.vertices);
            check("intValue", s.intValue, t.intValue);
            check("index", s.index, t.index);
            check("compress", s.compress, t.compress);
            check("stretch", s.stretch, t.stretch);
            check("delay", s.delay, t.delay);
            // The two events lists may be in different orders, so an event is matched by its name,
            // not by its position.
            check("event.data", Plain{eventOf(_a, s.event.data)}, Plain{eventOf(_b, t.event.data)});
            check("event.time", s.event.time, t.event.time);
            check("event.intValue", s.event.intValue, t.event.intValue);
            check("event.floatValue", s.event.floatValue, t.event.floatValue);
            check("event.stringValue", s.event.stringValue, t.event.stringValue);
            check("event.volume", s.event.volume, t.event.volume);
            check("event.balance", s.event.balance, t.event.balance);
        });
    }

    // An event key's data by its name, once it is one of the data's events.
    static std::string eventOf(const SkeletonData& data, const EventData* event)
    {
        if (!event)
            return "none";
        // Compares addresses with the list's elements, so the name is read only from an event
        // known to belong to this data.
        const bool listed =
            std::any_of(data.events.begin(), data.events.end(), [&](const EventData& e) { return &e == event; });
        return listed ? Quoted(event->name) : "an event outside the events";
    }

    // Both datas must outlive the Recorder and stay unchanged, because the place tables below hold
    // addresses inside them.
    const SkeletonData& _a;
    const SkeletonData& _b;
    const Tolerance _tolerance;
    const Places _placesA, _placesB;
    // Steps from the outermost item to the innermost, changed by Scope alone; empty while the
    // top-level fields are checked, so their messages begin with the field's name.
    std::vector<std::string> _path;
};

}  // namespace

// Uses a fresh Recorder for each call, so no state carries over; an empty result means equal
// within the tolerance.
std::string SkeletonDataDiff::First(const SkeletonData& a, const SkeletonData& b, const Tolerance& tolerance)
{
    Recorder recorder(a, b, tolerance);
    recorder.compare();
    return recorder.first;
}

}  // namespace zav::Spine::Testing
