// What a skeleton costs to read in each of its two forms: 100 bones in a tree, 100 slots showing
// regions (every tenth a mesh, half of those weighted) and 40 animations of bezier-curved rotate,
// translate and scale keys on 60 bones with colour keys on 4 slots, read from its JSON text and
// from the same skeleton's binary bytes, both against the same atlas; and hostile texts at the 16 MiB
// bound: one object of a million keys before a one-bone skeleton, and as many timeline kinds it
// does not take on one bone (each named as not read). It reports; it gates nothing.
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZAVREN_TESTS=ON && cmake --build build-rel --target bench_skeleton_load
//   ./build-rel/core/tests/bench_skeleton_load
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/SkeletonBinary.h"
#include "Platform/Spine/SkeletonData.h"
#include "Platform/Spine/SkeletonJson.h"
#include "Platform/Spine/TextureLoader.h"
#include "Support/SkeletonBinaryWriter.h"

namespace zav {
namespace {

using Json = nlohmann::json;

constexpr int kBones = 100;
constexpr int kRegions = 8;

class NoTextures : public Spine::TextureLoader {
public:
    void load(Spine::AtlasPage&, const std::string&) override {}
    void unload(void*) override {}
};

std::string AtlasText()
{
    std::string text = "parts.png\nsize: 256,64\n";
    for (int i = 0; i < kRegions; ++i)
        text += fmt::format("r{}\n  bounds: {},0,32,32\n", i, i * 32);
    return text;
}

// A bezier per value of a key: 4 numbers each, easing in and out over the second to come.
Json Curve(float time, const std::initializer_list<float> from, const std::initializer_list<float> to)
{
    Json curve = Json::array();
    auto end = to.begin();
    for (const float start : from) {
        const float stop = *end++;
        curve.insert(curve.end(), {time + 0.25f, start, time + 0.75f, stop});
    }
    return curve;
}

Json Skeleton()
{
    Json json = {{"skeleton", {{"spine", "4.2.40"}, {"width", 400}, {"height", 400}}},
                 {"bones", Json::array()},
                 {"slots", Json::array()},
                 {"skins", {{{"name", "default"}, {"attachments", Json::object()}}}},
                 {"animations", Json::object()}};
    for (int i = 0; i < kBones; ++i) {
        Json bone = {{"name", fmt::format("b{}", i)}, {"length", 20}, {"rotation", (i * 37) % 360}, {"x", 18}};
        if (i > 0)
            bone["parent"] = fmt::format("b{}", (i - 1) / 2);
        json["bones"].push_back(bone);
    }
    Json& attachments = json["skins"][0]["attachments"];
    for (int i = 0; i < kBones; ++i) {
        const std::string slot = fmt::format("s{}", i), region = fmt::format("r{}", i % kRegions);
        const bool mesh = i % 10 == 0;
        json["slots"].push_back({{"name", slot}, {"bone", fmt::format("b{}", i)}, {"attachment", mesh ? "m" : region}});
        if (!mesh) {
            attachments[slot][region] = {{"x", 10}, {"rotation", 5}, {"width", 32}, {"height", 32}};
            continue;
        }
        Json vertices = {-16, -16, 16, -16, 16, 16, -16, 16};
        // Weighted: each corner between the slot's bone and its parent.
        if (i % 20 == 0 && i > 0) {
            vertices = Json::array();
            for (const auto& [x, y] : {std::pair{-16, -16}, {16, -16}, {16, 16}, {-16, 16}})
                vertices.insert(vertices.end(), {2, i, x, y, 0.75, (i - 1) / 2, x + 18, y, 0.25});
        }
        attachments[slot]["m"] = {{"type", "mesh"}, {"path", region}, {"uvs", {0, 1, 1, 1, 1, 0, 0, 0}},
                                  {"triangles", {0, 1, 2, 2, 3, 0}}, {"hull", 4}, {"vertices", vertices},
                                  {"width", 32}, {"height", 32}};
    }
    for (int a = 0; a < 40; ++a) {
        Json bones = Json::object();
        for (int b = 0; b < 60; ++b) {
            Json rotate = Json::array(), translate = Json::array(), scale = Json::array();
            for (int k = 0; k < 5; ++k) {
                const float time = k * 0.25f, angle = static_cast<float>((a + b + k * 15) % 90);
                const float x = static_cast<float>(k * 3 - b % 7), y = static_cast<float>(b % 5 - k), s = 1 + k * 0.05f;
                Json r = {{"time", time}, {"value", angle}}, t = {{"time", time}, {"x", x}, {"y", y}},
                     z = {{"time", time}, {"x", s}, {"y", 2 - s}};
                if (k < 4) {
                    r["curve"] = Curve(time, {angle}, {angle + 10});
                    t["curve"] = Curve(time, {x, y}, {x + 3, y - 1});
                    z["curve"] = Curve(time, {s, 2 - s}, {s + 0.05f, 1.95f - s});
                }
                rotate.push_back(r);
                translate.push_back(t);
                scale.push_back(z);
            }
            bones[fmt::format("b{}", (a * 7 + b) % kBones)] = {{"rotate", rotate}, {"translate", translate}, {"scale", scale}};
        }
        Json slots = Json::object();
        for (int s = 0; s < 4; ++s)
            slots[fmt::format("s{}", (a + s * 25) % kBones)] = {
                {"rgba", {{{"time", 0}, {"color", "ffffffff"}, {"curve", Curve(0, {1, 1, 1, 1}, {0.5f, 0.8f, 1, 0.6f})}},
                          {{"time", 0.5}, {"color", "8080ff99"}}}}};
        json["animations"][fmt::format("anim{}", a)] = {{"bones", bones}, {"slots", slots}};
    }
    return json;
}

// The skeleton in both forms and the atlas both read it with.
struct Forms {
    Forms() : json(Skeleton()), text(json.dump()), bytes(Spine::Testing::SkeletonBinaryWriter::Write(json))
    {
        const std::string atlas_text = AtlasText();
        atlas = std::make_unique<Spine::Atlas>(atlas_text.data(), atlas_text.size(), "images", &loader);
    }

    NoTextures loader;
    Json json;
    std::string text, bytes;
    std::unique_ptr<Spine::Atlas> atlas;
};

const Forms& Shared()
{
    static const Forms forms;
    return forms;
}

void BM_SkeletonLoadJson(benchmark::State& state)
{
    const Forms& forms = Shared();
    for (auto _ : state) {
        Spine::SkeletonJson reader(forms.atlas.get());
        const auto data = reader.readSkeletonData(forms.text);
        if (!data) {
            state.SkipWithError(reader.getError().c_str());
            return;
        }
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(forms.text.size()));
}

void BM_SkeletonLoadBinary(benchmark::State& state)
{
    const Forms& forms = Shared();
    const auto* bytes = reinterpret_cast<const unsigned char*>(forms.bytes.data());
    for (auto _ : state) {
        Spine::SkeletonBinary reader(forms.atlas.get());
        const auto data = reader.readSkeletonData(bytes, forms.bytes.size());
        if (!data) {
            state.SkipWithError(reader.getError().c_str());
            return;
        }
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(forms.bytes.size()));
}

// Keys k0, k1, … of `value` each, as many as fill the text to just under the bound with `before`
// and `after` around them.
std::string ManyKeys(const std::string& before, const std::string& value, const std::string& after)
{
    std::string text = before;
    text.reserve(Spine::kMaxTextBytes);
    for (int i = 0; text.size() + after.size() + 32 < Spine::kMaxTextBytes; ++i)
        text.append(i == 0 ? "\"k" : ",\"k").append(std::to_string(i)).append("\":").append(value);
    return text + after;
}

void ReadHostile(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        Spine::SkeletonJson reader(Shared().atlas.get());
        const auto data = reader.readSkeletonData(text);
        if (!data) {
            state.SkipWithError(reader.getError().c_str());
            return;
        }
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_SkeletonLoadJsonOfManyKeys(benchmark::State& state)
{
    static const std::string text = ManyKeys(R"({"x":{)", "0", R"(},"skeleton":{"spine":"4.2"},"bones":[{"name":"root"}]})");
    ReadHostile(state, text);
}

void BM_SkeletonLoadJsonOfManyTimelineKinds(benchmark::State& state)
{
    static const std::string text =
        ManyKeys(R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{)", "[]", "}}}}}");
    ReadHostile(state, text);
}

BENCHMARK(BM_SkeletonLoadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonLoadJsonOfManyKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonLoadJsonOfManyTimelineKinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonLoadBinary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zav

BENCHMARK_MAIN();
