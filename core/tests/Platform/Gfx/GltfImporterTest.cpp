// The glTF adapter without GL: damaged files refused whole with one line naming the file and the
// first bad item, and what it hands on from sound files (primitives as meshes, flipped texture
// coordinates, images kept inside the file, the default scene's hierarchy).
#include <gtest/gtest.h>

#include <span>

#include "Platform/Gfx/GltfImporter.h"
#include "Support/GlbFiles.h"
#include "Support/LogCapture.h"
#include "Support/PngFiles.h"

namespace zav {
namespace {

using nlohmann::json;

// Views the string's own storage without copying it, so the string must outlive the span. A
// temporary such as the result of Glb() lives until the end of the full expression, which covers
// the openData call it is passed to.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One triangle on node 0, plus whatever a row changes.
Testing::GltfBuilder Triangle()
{
    // The smallest sound file the tests start from. Its nine floats make three VEC3 positions of
    // 12 bytes, 36 bytes in all, and the rows below choose their offsets and counts against that
    // size. Accessor 0, mesh 0, node 0 and scene 0 are the items they damage by index.
    Testing::GltfBuilder gltf;
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    gltf.Mesh({{"POSITION", position}});
    gltf.Node({{"mesh", 0}});
    gltf.Scene({0});
    return gltf;
}

TEST(GltfImporterTest, DamagedFilesAreRefusedWithOneLineNamingTheFileAndTheItem)
{
    // The damage function edits the JSON before it is packed into a GLB, and the expected text is
    // a part of the log line, not the whole of it.
    struct Row {
        const char* what;
        std::function<void(json&)> damage;
        const char* expected;
    };
    // Every row starts from the sound triangle, so the item named in the log can be traced to that
    // row's change. For example, byteOffset 4 moves the end of the 36 bytes of positions to 40,
    // past the view.
    const std::vector<Row> rows = {
        {"accessor past its view", [](json& j) { j["accessors"][0]["byteOffset"] = 4; },
         "accessor 0 lies past the end of its buffer view"},
        {"view past its buffer", [](json& j) { j["bufferViews"][0]["byteLength"] = 400; },
         "buffer view 0 lies past the end of its buffer"},
        {"count of 2^31 on a 12-byte view",
         [](json& j) {
             // 2^31 elements of 12 bytes are 6 * 2^32 bytes, which wraps to 0 in 32-bit arithmetic
             // and would then seem to fit. The range check has to be done in a wider type to
             // refuse this row.
             j["bufferViews"][0]["byteLength"] = 12;
             j["accessors"][0]["count"] = 2147483648LL;
         },
         "accessor 0 lies past the end of its buffer view"},
        {"child out of range", [](json& j) { j["nodes"][0]["children"] = {5}; }, "node 0 names child 5"},
        {"two parents",
         [](json& j) {
             // Nodes 0 and 1 both list node 2 as a child. The two pushes create nodes 1 and 2, so
             // the indices are in range and only the shared child is wrong.
             j["nodes"][0]["children"] = {2};
             j["nodes"].push_back({{"children", {2}}});
             j["nodes"].push_back(json::object());
         },
         "node 2 has two parents"},
        {"cycle",
         [](json& j) {
             // Nodes 0 and 1 name each other. Each has exactly one parent, so the two-parents rule
             // cannot catch this and a separate ancestor check is needed. The expected text leaves
             // out the node number, so either node may be the one reported.
             j["nodes"][0]["children"] = {1};
             j["nodes"].push_back({{"children", {0}}});
         },
         "is its own ancestor"},
        // Each node's walk up the chain once took the whole chain: a frame held for seconds.
        {"cycle through a chain of 100,001 nodes",
         [](json& j) {
             // Nodes 0 to 100,000 each name the next, and the last names node 0. One full walk per
             // node would take about 10 billion steps, so the check must not repeat the walk for
             // each node.
             constexpr int kChain = 100001;
             for (int i = 1; i < kChain; ++i) {
                 // The link is written on a node that already exists, then the node it points to
                 // is appended. At i = 1 that is node 0 from the triangle.
                 j["nodes"][i - 1]["children"] = {i};
                 j["nodes"].push_back(json::object());
             }
             j["nodes"][kChain - 1]["children"] = {0};
         },
         "node 0 is its own ancestor"},
        {"mesh out of range", [](json& j) { j["nodes"][0]["mesh"] = 3; }, "node 0 names mesh 3"},
        {"skin out of range", [](json& j) { j["nodes"][0]["skin"] = 0; }, "node 0 names skin 0"},
        // Numbers the library would take as not given.
        {"negative accessor offset", [](json& j) { j["accessors"][0]["byteOffset"] = -4; },
         "accessor 0 has byteOffset -4, below 0"},
        {"negative view offset", [](json& j) { j["bufferViews"][0]["byteOffset"] = -12; },
         "buffer view 0 has byteOffset -12, below 0"},
        {"float indices",
         [](json& j) {
             // The new accessor gets index 1, since the triangle has only accessor 0. Its three
             // floats (5126 is glTF's float type) take 12 of the view's 36 bytes, so the range is
             // sound and only the component type is at fault.
             j["accessors"].push_back({{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "SCALAR"}});
             j["meshes"][0]["primitives"][0]["indices"] = 1;
         },
         "mesh 0 has indices that are not unsigned integers (accessor 1)"},
        {"primitive mode 99", [](json& j) { j["meshes"][0]["primitives"][0]["mode"] = 99; },
         "mesh 0 has primitive mode 99; modes are 0 to 6"},
        {"skin joint past the nodes", [](json& j) { j["skins"] = {{{"joints", {0, 7}}}}; }, "skin 0 names joint node 7"},
        {"a million sparse entries on three elements",
         [](json& j) {
             // A million indices would also overrun the 36-byte view. The expected line is about
             // the count, so the count has to be compared with the accessor's elements before the
             // ranges are looked at.
             j["accessors"][0]["sparse"] = {{"count", 1000000},
                                            {"indices", {{"bufferView", 0}, {"componentType", 5125}}},
                                            {"values", {{"bufferView", 0}}}};
         },
         "accessor 0 has 1000000 sparse entries, more than its 3 elements"},
        {"sparse values past their view",
         [](json& j) {
             // Three 32-bit indices take 12 bytes and fit the view. Three VEC3 values take 36
             // bytes, and starting at byte 4 they end at 40, so only the values overrun.
             j["accessors"][0]["sparse"] = {{"count", 3},
                                            {"indices", {{"bufferView", 0}, {"componentType", 5125}}},
                                            {"values", {{"bufferView", 0}, {"byteOffset", 4}}}};
         },
         "accessor 0 has sparse values past the end of their buffer view"},
    };
    // The checks in this loop are expectations, not assertions, so one failing row does not hide
    // the rows after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh builder for each row keeps one row's damage out of the next.
        Testing::GltfBuilder gltf = Triangle();
        row.damage(gltf.json);
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        EXPECT_FALSE(importer.openData(Bytes(gltf.Glb()), "/models/bad.glb"));
        EXPECT_FALSE(importer.isOpened());
        // A refused file must leave nothing behind: even the mesh that the damage did not touch is
        // not offered.
        EXPECT_EQ(importer.meshCount(), 0u);
        // The path counted once shows that reporting stopped at the first bad item. The next check
        // shows that the line names the right one.
        EXPECT_EQ(log.Count("/models/bad.glb"), 1) << log.Text();
        EXPECT_EQ(log.Count(row.expected), 1) << log.Text();
    }
}

TEST(GltfImporterTest, ExternalDataIsNeverReadAndTooFewInverseBindMatricesRefuseTheFile)
{
    {
        // A buffer that lives in another file refuses the whole file.
        Testing::GltfBuilder gltf = Triangle();
        // No buffer view refers to this second buffer, so its presence alone is enough to refuse
        // the file.
        gltf.json["buffers"].push_back({{"byteLength", 4}, {"uri", "/etc/passwd"}});
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        EXPECT_FALSE(importer.openData(Bytes(gltf.Glb()), "a.glb"));
    }
    {
        // An image that lives in another file stays empty.
        Testing::GltfBuilder gltf = Triangle();
        // json::array keeps the outer braces a list. Left to itself, nlohmann turns a brace list
        // of string-keyed pairs into an object.
        gltf.json["images"] = json::array({{{"uri", "/etc/hostname"}}});
        gltf.json["textures"] = json::array({{{"source", 0}}});
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        // Unlike an external buffer, an external image does not stop the file from opening. The
        // texture entry can still be read, and only the request for its pixels comes back empty.
        ASSERT_TRUE(importer.openData(Bytes(gltf.Glb()), "a.glb"));
        ASSERT_TRUE(importer.texture(0));
        EXPECT_FALSE(importer.image2D(0));
    }
    {
        Testing::GltfBuilder gltf = Triangle();
        // Sixteen floats make a single MAT4. The skin below lists node 0 twice, so both joints are
        // in range but two matrices are needed where one exists.
        const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const int matrices = gltf.Floats(identity, "MAT4");
        gltf.json["skins"] = json::array({{{"joints", {0, 0}}, {"inverseBindMatrices", matrices}}});
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        EXPECT_FALSE(importer.openData(Bytes(gltf.Glb()), "a.glb"));
        EXPECT_EQ(log.Count("skin 0 has fewer inverse bind matrices than joints"), 1) << log.Text();
    }
}

// The glTF library reads its JSON by recursion: nesting beyond 128 levels is refused before it runs.
TEST(GltfImporterTest, JsonNestedDeeperThan128LevelsIsRefusedNamingTheFile)
{
    // The extras member is raw JSON text that is spliced into the document as it stands, and opens
    // tells whether the importer should accept the result.
    struct Row {
        const char* what;
        std::string extras;
        bool opens;
    };
    // The document's own object is the first level.
    const auto nested = [](int levels) { return std::string(levels - 1, '[') + std::string(levels - 1, ']'); };
    // nested(128) writes 127 pairs of brackets, which with the document's own object make 128
    // levels, the deepest that opens. The last row is one JSON string holding 300 brackets, an
    // escaped quote and a brace. Nothing in it nests, so the depth count has to skip strings and
    // must not take the escaped quote for their end.
    const Row rows[] = {
        {"128 levels", nested(128), true},
        {"129 levels", nested(129), false},
        {"20,000 levels", nested(20000), false},
        {"brackets inside a text", "\"" + std::string(300, '[') + "\\\"{\"", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::GltfBuilder gltf = Triangle();
        std::string text = gltf.json.dump();
        // Position 1 is just behind the document's opening brace. The trailing comma joins the new
        // member to those that follow, which works because the triangle's object is not empty.
        text.insert(1, "\"extras\":" + row.extras + ",");
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        // The altered text is packed with the builder's unchanged binary part, so the triangle's
        // data stays sound and depth alone decides the outcome.
        EXPECT_EQ(importer.openData(Bytes(Testing::GlbBytes(text, gltf.bin)), "/models/deep.glb"), row.opens)
            << log.Text();
        if (!row.opens) {
            // The full message appears once and so does the path, so the refusal is the only line
            // that names the file.
            EXPECT_EQ(log.Count("/models/deep.glb nests its JSON deeper than 128 levels"), 1) << log.Text();
            EXPECT_EQ(log.Count("/models/deep.glb"), 1) << log.Text();
        }
    }
}

TEST(GltfImporterTest, PrimitivesBecomeMeshesWithFlippedTextureCoordinatesAndTheirMaterials)
{
    Testing::GltfBuilder gltf;
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // The second component runs 0, 0.25, 1 in the file. The importer hands on 1 - v, so the checks
    // below expect 1 for the first vertex and 0.75 for the second.
    const int uv = gltf.Floats({0, 0, 1, 0.25f, 0, 1}, "VEC2");
    // Twelve ones are three VEC4 colours, one for each vertex.
    const int colour = gltf.Floats(std::vector<float>(12, 1.0f), "VEC4");
    const std::string png = Testing::SolidPngBytes(2, 2, {10, 20, 30, 255});
    gltf.json["images"] = json::array({{{"bufferView", gltf.View(png.data(), png.size())}, {"mimeType", "image/png"}}});
    // 9728 is nearest filtering and 33071 is clamp to edge. wrapT is left out on purpose, so that
    // glTF's default of repeat shows in the result.
    gltf.json["samplers"] = json::array({{{"magFilter", 9728}, {"minFilter", 9728}, {"wrapS", 33071}}});
    // Both textures share image 0, but the second names no sampler and so shows the importer's
    // defaults.
    gltf.json["textures"] = json::array({{{"source", 0}, {"sampler", 0}}, {{"source", 0}}});
    gltf.Material({1.0f, 0.5f, 0.0f, 1.0f}, 0, true);
    gltf.Mesh({{"POSITION", position}, {"TEXCOORD_0", uv}, {"COLOR_0", colour}}, -1, 0);
    // A second primitive on the same mesh, without a material.
    gltf.json["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", position}}}});
    gltf.json["meshes"][0]["name"] = "shape";
    gltf.Node({{"mesh", 0}, {"children", {1}}});
    // glTF matrices are stored column by column, so the last four numbers, 3, 4, 5, 1, are the
    // translation column. The node is given a matrix and no separate translation, rotation and
    // scale, which is why hasTrs is expected to be false.
    gltf.Node({{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}}});
    gltf.Node(json::object());  // outside the scene
    gltf.Scene({0});

    Gfx::GltfImporter importer;
    ASSERT_TRUE(importer.openData(Bytes(gltf.Glb()), "a.glb"));
    // The file has one mesh with two primitives, and each primitive counts as a mesh of its own.
    // Mesh 1 is the second primitive and carries the name of the glTF mesh they share.
    ASSERT_EQ(importer.meshCount(), 2u);
    EXPECT_EQ(importer.meshName(1), "shape");
    const std::optional<Gfx::GltfImporter::ImportedMesh> mesh = importer.mesh(0);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->data.textureCoordinates.size(), 3u);
    EXPECT_FLOAT_EQ(mesh->data.textureCoordinates[0].y, 1.0f);
    EXPECT_FLOAT_EQ(mesh->data.textureCoordinates[1].y, 0.75f);
    // The colour set is not among the mesh's built-in data, so it is reported by its attribute
    // name.
    EXPECT_EQ(mesh->customAttributes, std::vector<std::string>{"COLOR_0"});

    const std::optional<Gfx::GltfImporter::PhongMaterial> material = importer.material(0);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->diffuseColor, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(material->diffuseTexture, 0u);
    EXPECT_TRUE(material->doubleSided);

    const std::optional<Gfx::GltfImporter::TextureInfo> nearest = importer.texture(0);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->magnification, Gfx::SamplerFilter::Nearest);
    // A minification filter of plain nearest asks for no mipmaps, hence the base level only.
    EXPECT_EQ(nearest->mipmap, Gfx::SamplerMipmap::Base);
    EXPECT_EQ(nearest->wrapS, Gfx::SamplerWrapping::ClampToEdge);
    EXPECT_EQ(nearest->wrapT, Gfx::SamplerWrapping::Repeat);
    const std::optional<Gfx::GltfImporter::TextureInfo> plain = importer.texture(1);
    ASSERT_TRUE(plain);
    // Without a sampler the importer falls back to linear filtering, between mipmap levels too.
    EXPECT_EQ(plain->minification, Gfx::SamplerFilter::Linear);
    EXPECT_EQ(plain->mipmap, Gfx::SamplerMipmap::Linear);
    const std::optional<Image::Image2D> image = importer.image2D(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), glm::ivec2(2, 2));

    ASSERT_EQ(importer.defaultScene(), 0);
    const std::optional<Gfx::GltfImporter::Scene> scene = importer.scene(0);
    ASSERT_TRUE(scene);
    // objectCount covers all three nodes of the file, while the objects list holds just the two
    // reached from the scene's root. Node 2 is counted but not listed.
    EXPECT_EQ(scene->objectCount, 3u);
    ASSERT_EQ(scene->objects.size(), 2u);
    EXPECT_EQ(scene->objects[0].parent, -1);
    // The node names one glTF mesh, which turns into two entries, one for each primitive. The
    // second has no material and reports -1.
    ASSERT_EQ(scene->objects[0].meshes.size(), 2u);
    EXPECT_EQ(scene->objects[0].meshes[0].material, 0);
    EXPECT_EQ(scene->objects[0].meshes[1].mesh, 1u);
    EXPECT_EQ(scene->objects[0].meshes[1].material, -1);
    EXPECT_EQ(scene->objects[1].object, 1u);
    EXPECT_EQ(scene->objects[1].parent, 0);
    EXPECT_FALSE(scene->objects[1].hasTrs);
    EXPECT_EQ(scene->objects[1].transformation[3], glm::vec4(3, 4, 5, 1));
}

TEST(GltfImporterTest, MaterialsWithASecondCoordinateSetOrDifferingTransformsAreRefused)
{
    Testing::GltfBuilder gltf = Triangle();
    gltf.json["images"] = json::array({{{"uri", "x.png"}}});
    gltf.json["textures"] = json::array({{{"source", 0}}});
    // Shifts the texture coordinates by half a texture in u. The materials below differ in which
    // of their textures carry it.
    const json shift = {{"KHR_texture_transform", {{"offset", {0.5, 0}}}}};
    // Material 0 asks for coordinate set 1. Material 1 shifts its colour texture but not its
    // normal texture. Material 2 shifts both alike, so one transform serves the whole material and
    // it is accepted.
    gltf.json["materials"] = json::array({
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}, {"texCoord", 1}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}, {"extensions", shift}}}}},
         {"normalTexture", {{"index", 0}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}, {"extensions", shift}}}}},
         {"normalTexture", {{"index", 0}, {"extensions", shift}}}},
    });
    Testing::LogCapture log;
    Gfx::GltfImporter importer;
    // Refusal is per material: the file opens, and a material that cannot be used comes back empty
    // when asked for.
    ASSERT_TRUE(importer.openData(Bytes(gltf.Glb()), "a.glb"));
    EXPECT_FALSE(importer.material(0));
    EXPECT_FALSE(importer.material(1));
    EXPECT_TRUE(importer.material(2));
}

TEST(GltfImporterTest, TheDefaultSceneIsTheNamedOneElseTheFirstElseNone)
{
    // Three files: one without scenes, one with a scene but no default named, and one that names
    // its second scene. The last would give 0 if the named default were ignored.
    Testing::GltfBuilder none = Triangle();
    none.json.erase("scenes");
    none.json.erase("scene");
    Testing::GltfBuilder first = Triangle();
    first.json.erase("scene");
    Testing::GltfBuilder second = Triangle();
    second.json["scenes"].push_back({{"nodes", json::array()}});
    second.json["scene"] = 1;
    const std::pair<Testing::GltfBuilder*, int> rows[] = {{&none, -1}, {&first, 0}, {&second, 1}};
    for (const auto& [gltf, expected] : rows) {
        Gfx::GltfImporter importer;
        ASSERT_TRUE(importer.openData(Bytes(gltf->Glb()), "a.glb"));
        EXPECT_EQ(importer.defaultScene(), expected);
    }
}

TEST(GltfImporterTest, ASparseAccessorOrAnUnusableFormatLeavesTheMeshOut)
{
    Testing::GltfBuilder sparse = Triangle();
    // One sparse entry is within the accessor's three elements and within the view, so the file
    // passes the checks in openData. The mesh is turned down only when it is requested.
    sparse.json["accessors"][0]["sparse"] = {
        {"count", 1}, {"indices", {{"bufferView", 0}, {"componentType", 5125}}}, {"values", {{"bufferView", 0}}}};
    Testing::GltfBuilder halves = Triangle();
    // Three positions of three 16-bit numbers take 18 of the 36 bytes, so the range is sound and
    // only the format is unusable.
    halves.json["accessors"][0]["componentType"] = 5123;  // 16-bit positions
    for (Testing::GltfBuilder* gltf : {&sparse, &halves}) {
        Testing::LogCapture log;
        Gfx::GltfImporter importer;
        ASSERT_TRUE(importer.openData(Bytes(gltf->Glb()), "a.glb")) << log.Text();
        // The mesh still counts although it cannot be had, so callers must test the result of
        // mesh() and not rely on the count.
        EXPECT_EQ(importer.meshCount(), 1u);
        EXPECT_FALSE(importer.mesh(0));
    }
}

}  // namespace
}  // namespace zav
