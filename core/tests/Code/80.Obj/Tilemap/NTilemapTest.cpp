// Tile maps as scene objects: the map and its layer children, shared buffers, saves and the walk
// area's release.
#include <gtest/gtest.h>

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Support/ReportCapture.h"
#include "TileGame.h"

namespace zav {
namespace {

using Testing::TiledLayer;
using Testing::TiledMap;

class NTilemapTest : public Testing::TileGame {
protected:
    NTilemapTest()
    {
        Write("Maps/tiles.png", Testing::SolidPngBytes(64, 64, {255, 0, 0, 255}));
        TiledMap town;
        town.layers = {{"ground", std::vector<int64_t>(12, 1)},
                       {"things", {}, true, "objectgroup"},
                       {"top", std::vector<int64_t>(12, 2), false}};
        Write("Maps/town.json", town.Json());
        TiledMap bare;
        bare.layers = {{"things", {}, true, "objectgroup"}};
        Write("Maps/bare.json", bare.Json());
    }

    static CTransform& Transform(NObj& obj) { return obj.GetAbstractState().GetComponent<CTransform>(); }
    static NTilelayer& Layer(const std::shared_ptr<NObj>& obj) { return dynamic_cast<NTilelayer&>(*obj); }
};

TEST_F(NTilemapTest, AMapHasOneLayerChildPerTileLayerSharingItsBuffer)
{
    std::shared_ptr<NTilemap> town = NTilemap::Create(L"town", L"town.json", 10);
    ASSERT_TRUE(town);
    EXPECT_EQ(town->getNType(), NType::tilemap);
    {
    const auto layers = ChildrenOf(*town);
    ASSERT_EQ(layers.size(), 2u);
    struct Row {
        const wchar_t* name;
        const wchar_t* layer;
        float r;
    };
    const Row rows[] = {{L"town_ground", L"ground", 0.0f}, {L"town_top", L"top", 10.0f}};
    for (size_t i = 0; i < 2; ++i) {
        NTilelayer& layer = Layer(layers[i]);
        EXPECT_EQ(layer.getName(), rows[i].name);
        EXPECT_EQ(layer.getNType(), NType::tilemap_layer);
        EXPECT_EQ(layer._layer_name, rows[i].layer);
        EXPECT_EQ(Transform(layer).GetR(), rows[i].r);
        EXPECT_EQ(Transform(layer).GetBounds(), CoreMath::Vector3f(128, 96, 0));
        EXPECT_EQ(Transform(layer).GetOrigin(), CoreMath::Vector3f(0.5f, 0.5f, 0.0f));
        EXPECT_EQ(layer.Buffer(), town->Buffer());
    }
    }
    EXPECT_EQ(Transform(*town).GetBounds(), CoreMath::Vector3f(128, 96, 0));
    EXPECT_EQ(Transform(*town).GetOrigin(), CoreMath::Vector3f(0.5f, 0.5f, 0.0f));

    // A second map of the file shares the buffer; once both are gone a release empties the cache.
    std::shared_ptr<NTilemap> city = NTilemap::Create(L"city", L"town.json", 0);
    ASSERT_TRUE(city);
    EXPECT_EQ(city->Buffer(), town->Buffer());
    EXPECT_EQ(Transform(*ChildrenOf(*city)[1]).GetR(), 0.0f);
    std::weak_ptr<CTilemapBuffer> buffer = town->Buffer();
    town.reset();
    city.reset();
    CTilemapBufferMgr::GetInstance().ReleaseUnused(false);
    EXPECT_TRUE(CTilemapBufferMgr::GetInstance().GetPool().pool.empty());
    EXPECT_TRUE(buffer.expired());

    // Without tile layers: no children, bounds all the same.
    const std::shared_ptr<NTilemap> bare = NTilemap::Create(L"bare", L"bare.json", 10);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(ChildrenOf(*bare).empty());
    EXPECT_EQ(Transform(*bare).GetBounds(), CoreMath::Vector3f(128, 96, 0));

    // A map that cannot be read gives nothing; so does a missing tile-set image.
    Testing::ReportCapture capture;
    EXPECT_FALSE(NTilemap::Create(L"none", L"none.json", 0));
    TiledMap lost;
    lost.tilesets[0].image = "./lost.png";
    lost.layers = {{"ground", std::vector<int64_t>(12, 1)}};
    Write("Maps/lost.json", lost.Json());
    EXPECT_FALSE(NTilemap::Create(L"lost", L"lost.json", 0));
    EXPECT_GE(capture.Count("/maps/lost.png"), 1) << capture.Text();
}

TEST_F(NTilemapTest, SavedLayersAreMadeAgainFromTheirMapFile)
{
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(NTilemap::Create(L"town", L"town.json", 10)));
    pugi::xml_document doc;
    ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(doc.append_child("save")));
    std::vector<std::pair<std::string, std::string>> properties;
    for (const pugi::xpath_node& node : doc.select_nodes("//obj[@nType='31']/properties"))
        properties.emplace_back(node.node().attribute("filepathFromZavTop").as_string(),
                                node.node().attribute("_layer_name").as_string());
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>>{{"/maps/town.json", "ground"},
                                                                            {"/maps/town.json", "top"}}));
    EXPECT_FALSE(doc.select_node("//obj[@nType='30']/properties"));

    Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    ASSERT_TRUE(CObjMgr::GetInstance().CreateFromData(doc.child("save")));
    ASSERT_EQ(RootChildren().size(), 1u);
    auto map = std::dynamic_pointer_cast<NTilemap>(RootChildren()[0]);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->Buffer());
    {
        const auto layers = ChildrenOf(*map);
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(Layer(layers[0]).getName(), L"town_ground");
        EXPECT_TRUE(Layer(layers[0]).Buffer());
        EXPECT_EQ(Layer(layers[0]).Buffer(), Layer(layers[1]).Buffer());
        EXPECT_EQ(Transform(*layers[1]).GetR(), 10.0f);
    }

    // With the map file gone the map comes back empty and each layer reports itself.
    Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    map.reset();
    game.game.Remove("Data/Maps/town.json");
    CTilemapBufferMgr::GetInstance().ReleaseUnused(true);
    CStreamLoadMgr::GetInstance().ReleaseUnused(true);
    Testing::ReportCapture capture;
    CObjMgr::GetInstance().CreateFromData(doc.child("save"));
    EXPECT_EQ(capture.Count("FAILED CHECK: obj \n"), 2) << capture.Text();
    ASSERT_EQ(RootChildren().size(), 1u);
    EXPECT_TRUE(ChildrenOf(*RootChildren()[0]).empty());
}

TEST_F(NTilemapTest, EndingTheBoundWalkAreaLayerUnbindsIt)
{
    const std::shared_ptr<NTilemap> town = NTilemap::Create(L"town", L"town.json", 10);
    ASSERT_TRUE(town);
    Testing::WalkAreaDouble& walk = WalkArea();
    walk.walk_area = ChildrenOf(*town)[0];
    ChildrenOf(*town)[1]->OnRunStateTerminated();
    town->OnRunStateTerminated();
    EXPECT_EQ(walk.cleared, 0);
    ChildrenOf(*town)[0]->OnRunStateTerminated();
    EXPECT_EQ(walk.cleared, 1);
    EXPECT_FALSE(walk.HasWalkAreaObj());
}

}  // namespace
}  // namespace zav
