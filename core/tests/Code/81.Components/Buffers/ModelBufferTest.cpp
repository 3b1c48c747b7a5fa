// Model files loaded into model buffers on a real GL context: what each kind of file gives (parts,
// skins, debug lines), what is refused, and the positions handed to readers outside drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"
#include "Platform/Image/Codec.h"
#include "Support/GlContext.h"
#include "Support/GlbFiles.h"
#include "Support/LogCapture.h"
#include "Support/PeakMemory.h"
#include "Support/PngFiles.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using nlohmann::json;

// One 4x4 matrix of 16 floats. The identity reads the same by rows or by columns, so the storage
// order does not matter.
const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Positions of a triangle; indexed when asked.
Testing::GltfBuilder TriangleFile(bool indexed, const std::string& name = "")
{
    Testing::GltfBuilder gltf;
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // Mesh takes the index accessor last here, and -1 stands for none.
    gltf.Mesh({{"POSITION", position}}, indexed ? gltf.Shorts({0, 1, 2}, "SCALAR") : -1);
    // Without a name the loader's messages call the mesh "#0", so the rows can expect either form.
    if (!name.empty())
        gltf.json["meshes"][0]["name"] = name;
    // The mesh node is the first one added, so it is node 0. The rows below rely on that when they
    // edit it.
    gltf.Scene({gltf.Node({{"mesh", 0}})});
    return gltf;
}

// A skin of n joints, each joint a child node of the skinned node's parent.
void AddSkin(Testing::GltfBuilder& gltf, int joints)
{
    std::vector<int> nodes;
    std::vector<float> matrices;
    for (int i = 0; i < joints; ++i) {
        // The node numbers are kept as they are handed out, because the builder may already hold
        // other nodes or an earlier skin's joints.
        nodes.push_back(gltf.Node(json::object()));
        matrices.insert(matrices.end(), kIdentity.begin(), kIdentity.end());
    }
    // The first joint becomes a root of the scene and the others its children. A joint not
    // reachable from the scene would bring the loader's hierarchy warning instead.
    gltf.json["scenes"][0]["nodes"].push_back(nodes[0]);
    for (std::size_t i = 1; i < nodes.size(); ++i)
        gltf.json["nodes"][static_cast<std::size_t>(nodes[0])]["children"].push_back(nodes[i]);
    // Skins are appended, so a second call makes skin 1. One inverse bind matrix is stored for
    // each joint, in the order of the joint list.
    gltf.json["skins"].push_back({{"joints", nodes}, {"inverseBindMatrices", gltf.Floats(matrices, "MAT4")}});
}

// Each test has a game directory to read models from, a separate write directory and a stream
// loader over the two.
class ModelBufferTest : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
    }
    void TearDown() override
    {
        // The loader goes first, while the GL context and both directories still exist.
        loader.reset();
        zav::Test::GlTest::TearDown();
    }
    std::unique_ptr<CModelBuffer> Load(const std::string& file, const std::string& bytes)
    {
        // The file is written below Data, but the path asked for leaves Data out: the loader
        // resolves it from there.
        game.Write("Data/Models/" + file, bytes);
        // The name is widened character by character, which is right for the plain ASCII names
        // used here.
        return CModelBuffer::CreateFromFile(EvalZavPath(L"Models/", std::wstring(file.begin(), file.end())));
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(ModelBufferTest, EachKindOfFileGivesItsPartsSkinsAndMessages)
{
    // The counts are read from the finished buffer, and each logged text must appear exactly once.
    struct Row {
        const char* what;
        std::function<std::string()> file;
        std::size_t drawables;
        std::size_t jointMatrices;
        unsigned maxJoints;
        std::vector<std::string> logged;
    };
    const std::vector<Row> rows = {
        {"cube", [] { return Testing::CubeGlb({1.0f, 0.5f, 0.0f, 1.0f}); }, 1, 0, 0,
         {"model load complete: /models/m.glb"}},
        {"indexed, no normals", [] { return TriangleFile(true, "tri").Glb(); }, 1, 0, 0,
         {"Mesh tri doesn't have normals, generating smooth ones using information from the index buffer"}},
        {"not indexed, no normals", [] { return TriangleFile(false).Glb(); }, 1, 0, 0,
         {"Mesh #0 doesn't have normals, generating flat ones"}},
        {"two skins of 20 and 35",
         [] {
             // The matrices of both skins are kept together, 20 + 35 = 55, while the largest
             // single skin sets the maximum of 35.
             Testing::GltfBuilder gltf = TriangleFile(true);
             AddSkin(gltf, 20);
             AddSkin(gltf, 35);
             gltf.json["nodes"][0]["skin"] = 1;
             return gltf.Glb();
         },
         1, 55, 35, {"Loaded 2 skins with 55 joints in total and at most 35 joints per skin"}},
        {"no scenes",
         [] {
             // Both the scene list and the default scene number go, so that no reference to a
             // missing scene is left. The load still succeeds, with nothing to draw.
             Testing::GltfBuilder gltf = TriangleFile(true);
             gltf.json.erase("scenes");
             gltf.json.erase("scene");
             return gltf.Glb();
         },
         0, 0, 0, {"model load complete: /models/m.glb"}},
        {"a scene without meshes",
         [] {
             // The mesh stays in the file but no node uses it. The loader then falls back to the
             // first mesh, so there is still one part.
             Testing::GltfBuilder gltf = TriangleFile(true);
             gltf.json["nodes"][0].erase("mesh");
             return gltf.Glb();
         },
         1, 0, 0, {"No scene, loading the first mesh"}},
        {"a joint outside the hierarchy",
         [] {
             Testing::GltfBuilder gltf = TriangleFile(true);
             // Node 0 is the mesh node, so these become nodes 1 to 7. None is added to the scene,
             // which leaves joint 7 outside the hierarchy.
             for (int i = 0; i < 7; ++i)
                 gltf.Node(json::object());
             // No inverse bind matrices are given, and glTF lets them be left out. The skin still
             // loads, with one joint matrix and a warning.
             gltf.json["skins"] = json::array({{{"joints", {7}}}});
             return gltf.Glb();
         },
         1, 1, 1, {"Skin 0 references object 7 which is not part of the hierarchy, animation may be broken"}},
        {"one animation",
         [] {
             // Two keys, at 0 and 1 seconds, move node 0 from the origin to x = 1.
             Testing::GltfBuilder gltf = TriangleFile(true);
             const int times = gltf.Floats({0.0f, 1.0f}, "SCALAR");
             const int moves = gltf.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
             gltf.json["animations"] = json::array(
                 {{{"samplers", {{{"input", times}, {"output", moves}}}},
                   {"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}}}}});
             return gltf.Glb();
         },
         1, 0, 0, {"Importing the first animation out of 1"}},
        {"a 5,000-joint skin",
         [] {
             // The oversized skin is dropped as a whole: no joint matrices and no skinned
             // programs, but the mesh still loads as one part.
             Testing::GltfBuilder gltf = TriangleFile(true);
             AddSkin(gltf, 5000);
             gltf.json["nodes"][0]["skin"] = 0;
             return gltf.Glb();
         },
         1, 0, 0, {"Cannot load 3D skin 0"}},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A file of its own: the stream cache keeps what it read under the path.
        const std::string name = "m" + std::to_string(++file) + ".glb";
        Testing::LogCapture log;
        const std::unique_ptr<CModelBuffer> buffer = Load(name, row.file());
        ASSERT_TRUE(buffer) << log.Text();
        EXPECT_EQ(buffer->drawableCount(), row.drawables);
        EXPECT_EQ(buffer->jointMatrixCount(), row.jointMatrices);
        EXPECT_EQ(buffer->maxJointCount(), row.maxJoints);
        EXPECT_EQ(buffer->hasSkinnedPrograms(), row.maxJoints > 0);
        EXPECT_EQ(buffer->getFilepath().GetFilepathFromTop(), L"/models/" + std::wstring(name.begin(), name.end()));
        // The expected texts say "m.glb" for whatever name the row was given, so in the first row
        // it is replaced by "m1.glb". The text is taken by value because it is changed here.
        for (std::string text : row.logged) {
            if (const std::size_t at = text.find("m.glb"); at != std::string::npos)
                text.replace(at, 5, name);
            EXPECT_EQ(log.Count(text), 1) << log.Text();
        }
    }
}

TEST_F(ModelBufferTest, AGreyTextureIsReadAndAStripBecomesTriangles)
{
    {
        Testing::GltfBuilder gltf = TriangleFile(true);
        // One byte a pixel and rows without padding, so the 2x2 picture is exactly four bytes.
        const std::optional<std::vector<std::uint8_t>> grey = Image::encodePng(
            Image::Image2D(Image::PixelStorage(1), Image::PixelFormat::R8Unorm, {2, 2}, {90, 90, 90, 90}).view());
        ASSERT_TRUE(grey);
        const std::string png(grey->begin(), grey->end());
        // The picture lies in a buffer view of the file itself, so no second file has to be found.
        gltf.json["images"] = json::array({{{"bufferView", gltf.View(png.data(), png.size())}, {"mimeType", "image/png"}}});
        gltf.json["textures"] = json::array({{{"source", 0}}});
        Testing::LogCapture log;
        ASSERT_TRUE(Load("grey.glb", gltf.Glb()));
        // Grey pictures decode with the grey in each colour channel.
        EXPECT_EQ(log.Count("Cannot load texture image, skipping"), 0) << log.Text();
    }
    {
        Testing::GltfBuilder gltf;
        // The five points zigzag between y = 0 and y = 1, so each new point closes a triangle with
        // the two before it.
        const int position = gltf.Floats({0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0}, "VEC3");
        // The last argument is the glTF primitive mode, and 5 is a triangle strip.
        gltf.Mesh({{"POSITION", position}}, -1, -1, 5);
        gltf.Scene({gltf.Node({{"mesh", 0}})});
        Testing::LogCapture log;
        const std::unique_ptr<CModelBuffer> buffer = Load("strip.glb", gltf.Glb());
        ASSERT_TRUE(buffer);
        EXPECT_EQ(log.Count("Mesh #0 doesn't have normals, generating flat ones for a MeshPrimitive::TriangleStrip"), 1)
            << log.Text();
        // With the identity as world matrix, what comes back is the model's own placement,
        // including its mirrored y: the second point goes in at y = 1 and comes out at -1.
        const std::vector<CModelBuffer::WorldPrimitive> parts = buffer->GetWorldPrimitives(glm::mat4(1.0f));
        ASSERT_EQ(parts.size(), 1u);
        // A strip of five points holds 5 - 2 = 3 triangles, so 9 indices. The positions stay at
        // the five of the file and are not repeated for each corner.
        EXPECT_EQ(parts[0].triangles.size(), 9u);
        ASSERT_EQ(parts[0].positions.size(), 5u);
        // The model's y axis is mirrored.
        EXPECT_FLOAT_EQ(parts[0].positions[1].y, -1.0f);
    }
}

TEST_F(ModelBufferTest, RefusedFilesGiveNoBufferAndOneLocatedError)
{
    const std::string cube = Testing::CubeGlb(glm::vec4(1.0f));
    // These two hold the same valid binary model as the others, so it is the name alone that gets
    // them refused.
    game.Write("Data/Models/cube.gltf", cube);
    game.Write("Data/Models/cube", cube);
    // Sparse: judged by their size, never read.
    game.WriteSparse("Data/Models/huge.glb", cube, std::uint64_t{40} << 30);
    // One byte past the limit: 256 * 1024 * 1024 = 268435456, plus 1. The other file's 40 GiB come
    // to the 42949672960 bytes named in its message.
    game.WriteSparse("Data/Models/past.glb", cube, ReadBound::kModelBytes + 1);
    // A peak never falls, so the difference at the end covers the highest use during all the loads
    // between.
    const std::int64_t peakBefore = Testing::PeakResidentKb();
    const struct {
        const wchar_t* path;
        const char* logged;
    } rows[] = {
        {L"huge.glb", "[CModelBuffer::getNewResource] loadFromStream FAILED. filepath:/models/huge.glb: it holds "
                      "42949672960 bytes, past the 256 MiB a model may be"},
        {L"past.glb", "[CModelBuffer::getNewResource] loadFromStream FAILED. filepath:/models/past.glb: it holds "
                      "268435457 bytes, past the 256 MiB a model may be"},
        {L"cube.gltf", "/models/cube.gltf is a .gltf model; models are read from binary glTF files (.glb) only: "
                       "export it as .glb"},
        {L"cube", "/models/cube is no binary glTF file (.glb), the one model format read"},
        {L"missing.glb", "[CModelBuffer::getNewResource] loadFromStream FAILED. filepath:/models/missing.glb"},
    };
    for (const auto& row : rows) {
        // A new capture for each row, so the counts of one file do not mix with those of the next.
        Testing::LogCapture log;
        EXPECT_FALSE(CModelBuffer::CreateFromFile(EvalZavPath(L"Models/", row.path)));
        EXPECT_EQ(log.Count(row.logged), 1) << log.Text();
        // One located error in total: the refusal is reported where it is found and not again
        // further up.
        EXPECT_EQ(Testing::LocatedErrors(log.Text()), 1u) << log.Text();
    }
    // The bound is 64 MiB in kilobytes, a quarter of the model limit, so reading even the smaller
    // of the two large files in full would exceed it.
    EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "a refused file was read";
}

}  // namespace
}  // namespace zav
