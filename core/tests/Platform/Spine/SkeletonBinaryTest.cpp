// Reading the binary skeleton form: the same skeleton as its JSON form gives, and damaged or hostile
// bytes refused whole with one reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SkeletonRenderer.h"
#include "Platform/Spine/SpineFixture.h"
#include "Support/SkeletonBinaryWriter.h"
#include "Support/SkeletonDataDiff.h"

namespace zav::Spine {
namespace {

using Testing::Json;
using Testing::SkeletonBinaryWriter;

// The full skeleton with a second animation holding the timeline kinds, curves and values the first
// leaves out: every bone, slot, constraint and physics timeline kind, stepped and bezier curves on
// each sort of key, a negative event int, a negative draw-order offset and names beyond ASCII.
Json EveryKind()
{
    Json json = Testing::FullSkeleton();
    // The binary form keeps a hash of 8 bytes, and alpha keys as bytes: values both forms hold alike.
    json["skeleton"]["hash"] = "B+1abJH59zk";
    // 0.6 is exactly 153/255, so it comes through storage in a byte unchanged.
    json["animations"]["all"]["slots"]["arm"]["alpha"][0]["value"] = 0.6;
    json["bones"].push_back({{"name", "größe"}, {"parent", "root"}, {"inherit", "noScaleOrReflection"}});
    json["events"]["hit"] = {{"int", -7}, {"float", 1.5}, {"string", "ouch"}};
    json["ik"].push_back({{"name", "reach"}, {"bones", {"tail"}}, {"target", "target"}, {"compress", true},
                          {"mix", 0}});
    json["path"][0]["rotation"] = 12;
    // Merges into the fixture's first physics constraint: the values named here are added or
    // replaced, and the rest stay as they were.
    json["physics"][0].update({{"y", 0.5}, {"rotate", 0.25}, {"scaleX", 0.125}, {"shearX", 1}, {"limit", 300},
                               {"inertia", 0.5}, {"strength", 90}, {"damping", 0.75}, {"wind", 2}, {"gravity", -3},
                               {"mix", 0.5}});
    // Some keys leave fields out, such as y in the second translate key or the time of a first
    // key. Both readers then have to fill in the same defaults.
    json["animations"]["more"] = Json::parse(R"({
      "bones": {
        "root": {"rotate": [{"value": 5, "curve": [0.2, 5, 0.8, 40]}, {"time": 1, "value": 45}],
                 "translate": [{"x": 1, "y": 2, "curve": "stepped"}, {"time": 0.5, "x": 3}],
                 "scale": [{"x": 2, "y": 0.5}], "shear": [{"x": 3, "y": 4}]},
        "upper": {"translatey": [{"value": -2}], "scalex": [{"value": 1.5}], "sheary": [{"value": 9}]}
      },
      "slots": {
        "body": {"attachment": [{"name": "flame"}, {"time": 0.4, "name": null}],
                 "rgba": [{"color": "10203040", "curve": [0.1, 0.2, 0.3, 0.4, 0.1, 0.2, 0.3, 0.4,
                                                          0.1, 0.2, 0.3, 0.4, 0.1, 0.2, 0.3, 0.4]},
                          {"time": 0.5, "color": "FFFFFFFF"}]},
        "arm": {"rgb2": [{"light": "FF8000", "dark": "0080FF"}]}
      },
      "attachments": {"default": {"arm": {"mesh": {"deform": [
        {"vertices": [1, 1], "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "offset": 4, "vertices": [2, 3]}]}}}},
      "ik": {"arm": [{"mix": 0.5, "softness": 3, "stretch": true, "curve": "stepped"},
                     {"time": 0.5, "mix": 1, "bendPositive": false, "curve": [0.1, 0.5, 0.9, 1, 0.1, 3, 0.9, 0]},
                     {"time": 1, "mix": 0}]},
      "transform": {"follow": [{"mixRotate": 0.1, "mixX": 0.2, "mixY": 0.3, "mixScaleX": 0.4, "mixScaleY": 0.5,
                                "mixShearY": 0.6}]},
      "path": {"rail": {"spacing": [{"value": 4}], "mix": [{"mixRotate": 0.2, "mixX": 0.4, "mixY": 0.6}]}},
      "physics": {"spring": {"inertia": [{"value": 0.5}], "strength": [{"value": 50}], "damping": [{"value": 0.9}],
                             "mass": [{"value": 3}], "gravity": [{"value": 1}], "mix": [{"value": 0.5}]}},
      "drawOrder": [{"offsets": [{"slot": "rail", "offset": -2}]}, {"time": 0.6}],
      "events": [{"time": 0.2, "name": "hit"}, {"time": 0.3, "name": "step", "int": 9, "float": 2,
                  "volume": 0.25, "balance": -1}]
    })");
    return json;
}

// Reads bytes of the binary form against the fixture's atlas.
struct ReadBinary {
    // Keeps the outcome of one read. The reader itself is local, so its error text is copied out
    // before it goes.
    explicit ReadBinary(const std::string& bytes, const std::string& atlas_text = Testing::kFullAtlas)
        : atlas(std::make_shared<Atlas>(atlas_text.data(), atlas_text.size(), "images", &loader))
    {
        SkeletonBinary reader(atlas.get());
        data = reader.readSkeletonData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        error = reader.getError();
    }

    // Must stay ahead of the atlas: the atlas is built with its address, and as members are
    // destroyed in reverse order, the loader is still there when the atlas unloads its pages.
    Testing::NotingLoader loader;
    std::shared_ptr<Atlas> atlas;
    std::shared_ptr<SkeletonData> data;
    std::string error;
};

TEST(SpineSkeletonBinaryTest, ASkeletonReadsTheSameFromEitherForm)
{
    Json no_default = Testing::BaseSkeleton();
    no_default["skins"][0]["name"] = "only";
    // Without the editor's data the header's fps, images and audio are the defaults.
    Json plain = EveryKind();
    // These fields go from the JSON as well, so both forms fall back on defaults and can still be
    // compared.
    for (const char* key : {"fps", "images", "audio"})
        plain["skeleton"].erase(key);
    const struct {
        const char* name;
        Json json;
        bool nonessential;
    } rows[] = {
        {"every kind", EveryKind(), true},
        {"every kind without the editor's data", plain, false},
        {"the base skeleton", Testing::BaseSkeleton(), true},
        {"no default skin", no_default, true},
    };
    // One Json value feeds both paths: read directly, and written to the binary form and read
    // back. The JSON result is the yardstick, so a value that both readers get wrong alike would
    // not show here.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Testing::Loaded json(row.json, Testing::kFullAtlas);
        ASSERT_TRUE(json.data) << json.error;
        const ReadBinary binary(SkeletonBinaryWriter::Write(row.json, {row.nonessential, nullptr}));
        ASSERT_TRUE(binary.data) << binary.error;
        // The comparison returns a description of the first difference, which the failure message
        // then prints.
        EXPECT_EQ(Testing::SkeletonDataDiff::First(*json.data, *binary.data), "");
        // Regions are bound to the very regions of the atlas, not just alike by name.
        for (const Skin& skin : binary.data->skins)
            for (const auto& [name, attachment] : skin.attachments[0])
                if (!attachment.hasSequence) {
                    // Compares pointers, for the attachments of the first slot in each skin. Those
                    // with a sequence are passed over.
                    EXPECT_EQ(attachment.region, binary.atlas->findRegion(attachment.path)) << name;
                }
    }
}

// Rewrites the varint at a mark with another value.
std::string Splice(const std::string& bytes, const SkeletonBinaryWriter::Mark& mark, std::uint32_t value)
{
    std::string varint;
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // The loop body runs before the test, so 0 still gets its one byte.
    do {
        varint.push_back(static_cast<char>((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        value >>= 7;
    } while (value);
    // The new number may be longer or shorter than the old, so the bytes after it shift as a whole
    // and are otherwise untouched.
    return bytes.substr(0, mark.offset) + varint + bytes.substr(mark.offset + mark.bytes);
}

struct Refusal {
    std::string bytes;
    std::string name;
};

// Each is refused with one line of reason that contains `reason`, and nothing is made.
void ExpectRefused(const std::vector<Refusal>& rows, const char* reason)
{
    // Uses EXPECT throughout, so one bad row does not hide the ones after it.
    for (const Refusal& row : rows) {
        const ReadBinary read(row.bytes);
        EXPECT_FALSE(read.data) << row.name;
        EXPECT_NE(read.error.find(reason), std::string::npos) << row.name << ": " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << row.name << ": " << read.error;
    }
}

TEST(SpineSkeletonBinaryTest, DamagedFilesAreRefusedWholeWithWhatWasBeingRead)
{
    std::vector<SkeletonBinaryWriter::Mark> marks;
    // The writer also notes where each index and count lies, so the damage below can be aimed at
    // single numbers.
    const std::string good = SkeletonBinaryWriter::Write(EveryKind(), {true, &marks});
    // The undamaged bytes have to load, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(ReadBinary(good).data);
    ASSERT_FALSE(marks.empty());

    // Cut at every length, so at every block boundary too.
    std::vector<Refusal> cut;
    // Stops one short of the full size, since the full length is the file that loads.
    for (std::size_t length = 0; length < good.size(); ++length)
        cut.push_back({good.substr(0, length), "cut at " + std::to_string(length)});
    ExpectRefused(cut, "");

    // Each index set to the first value past its table, each count to more than the file holds.
    std::vector<Refusal> past, too_many;
    for (const SkeletonBinaryWriter::Mark& mark : marks) {
        const std::string at = mark.what + " at byte " + std::to_string(mark.offset);
        if (mark.kind == SkeletonBinaryWriter::Mark::Kind::index) {
            past.push_back({Splice(good, mark, mark.past), at});
        } else {
            // 0x0FFFFFFF is 268,435,455 elements, and it takes four bytes as a varint.
            too_many.push_back({Splice(good, mark, 0x0FFFFFFF), at});
        }
    }
    ExpectRefused(past, "past the");
    for (const Refusal& row : too_many) {
        // Refused before anything is allocated for them.
        const ReadBinary read(row.bytes);
        // Checked apart from ExpectRefused because either of two reasons may apply, depending on
        // which count was enlarged.
        EXPECT_FALSE(read.data) << row.name;
        EXPECT_TRUE(read.error.find("cannot fit") != std::string::npos ||
                    read.error.find("are more than") != std::string::npos)
            << row.name << ": " << read.error;
    }

    // The version string starts at byte 8, after the hash.
    const auto version = [&](const std::string& text) {
        return good.substr(0, 8) + static_cast<char>(text.size() + 1) + text +
               good.substr(9 + static_cast<unsigned char>(good[8]) - 1);
    };
    ExpectRefused({{version("3.8.99"), "3.8"}, {version("4.20.1"), "4.20"}, {version("4.1"), "4.1"}}, "is not read");
    ExpectRefused({{version("3.8.99"), "named"}}, "version '3.8.99' ");
    // A length byte of 0 means no string at all, as opposed to 1 for an empty one.
    ExpectRefused({{good.substr(0, 8) + '\0' + good.substr(9 + static_cast<unsigned char>(good[8]) - 1), "null"}},
                  "the version is missing");
    // These four bytes decode to 33,554,431, a length far beyond the file, while the text behind
    // them is left in place.
    ExpectRefused({{good.substr(0, 8) + "\xff\xff\xff\x0f" + good.substr(9), "length"}}, "runs past the end");
    // The search result is used directly: the marks are known not to be empty, and the full
    // skeleton has counts among them.
    const SkeletonBinaryWriter::Mark& first_count = *std::find_if(marks.begin(), marks.end(), [](const auto& m) {
        return m.kind == SkeletonBinaryWriter::Mark::Kind::count;
    });
    // Five bytes in a row announce another one, which is more than a 32-bit number needs. The
    // explicit length of 6 fixes how many bytes go into the string.
    ExpectRefused({{good.substr(0, first_count.offset) + std::string("\x80\x80\x80\x80\x80\x01", 6) +
                        good.substr(first_count.offset + first_count.bytes),
                    "six bytes"}},
                  "longer than 5 bytes");
    // Bytes left over at the end also make the file invalid; the two cases cover the singular and
    // the plural wording.
    ExpectRefused({{good + '\0', "one"}}, "1 byte after the last animation");
    ExpectRefused({{good + "abc", "three"}}, "3 bytes after the last animation");

    // Skins and draw-order keys each hold every slot: 10,000 slots times so many would take gigabytes.
    Json many = {{"bones", {{{"name", "root"}}}}, {"slots", Json::array()}};
    // With 10,000 slots, 110 skins come to 1,100,000 entries against the limit of 1,048,576, and
    // 1,700 draw-order keys to 17,000,000 against 16,777,216. Both are just past their limit.
    for (int i = 0; i < 10000; ++i)
        many["slots"].push_back({{"name", "s" + std::to_string(i)}, {"bone", "root"}});
    Json skins = many, orders = many;
    for (int i = 0; i < 110; ++i)
        skins["skins"].push_back({{"name", "k" + std::to_string(i)}, {"attachments", Json::object()}});
    orders["animations"]["a"]["drawOrder"] = Json::array();
    // Each key lists a single slot in the file but stands for a complete order of all slots, so a
    // small file can ask for a great deal of memory.
    for (int i = 0; i < 1700; ++i)
        orders["animations"]["a"]["drawOrder"].push_back({{"offsets", {{{"slot", "s0"}, {"offset", 0}}}}});
    ExpectRefused({{SkeletonBinaryWriter::Write(skins), "110 skins"}}, "more than 1048576 slots in all skins");
    ExpectRefused({{SkeletonBinaryWriter::Write(orders), "1,700 draw-order keys"}},
                  "draw orders of more than 16777216 slots in all");
}

TEST(SpineSkeletonBinaryTest, RandomlyFlippedBytesNeverCrashAndWhatLoadsCanBePosedAndDrawn)
{
    const std::string good = SkeletonBinaryWriter::Write(EveryKind());
    // The fixed seed repeats the same flips on each run with a given standard library, so the run
    // number in a failure message is enough to find the bytes again.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<std::size_t> place(0, good.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7), flips(1, 3);
    for (int run = 0; run < 1500; ++run) {
        std::string bytes = good;
        // One to three flips, each on a single bit. Two of them may hit the same bit and cancel
        // out, in which case the good file is read.
        for (int f = flips(random); f > 0; --f)
            bytes[place(random)] ^= static_cast<char>(1 << bit(random));
        const ReadBinary read(bytes);
        // Exactly one of the two has to hold: data with no error, or an error with no data.
        ASSERT_NE(read.data == nullptr, read.error.empty()) << "run " << run;
        // A refusal is a fine outcome here; only files that still load go on to be posed.
        if (!read.data)
            continue;
        Skeleton skeleton(read.data);
        AnimationState state(std::make_shared<AnimationStateData>(read.data));
        // Skeleton and state are shared by all animations of the file, so each one also starts
        // from the pose and the mix left by the one before.
        for (const auto& animation : read.data->animations) {
            state.setAnimation(0, animation->name, true);
            state.update(0.3f);
            state.apply(skeleton);
            skeleton.update(0.3f);
            // Comes after the animation has set the local pose and before drawing, which needs the
            // world transforms.
            skeleton.updateWorldTransform(Physics_Update);
            SkeletonRenderer renderer;
            // The drawn result is not compared with anything; what counts is that damaged but
            // accepted data gets through the whole path.
            renderer.render(skeleton);
        }
    }
}

}  // namespace
}  // namespace zav::Spine
