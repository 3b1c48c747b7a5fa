// The map commands: tile maps, the walk area, tile sprites and tile characters on its cells, walk
// speeds and setState.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Terrain/Terrain.h"
#include "Code/89.Misc/Helper.h"
#include "Support/TileSceneHost.h"
#include "Support/TiledMaps.h"

namespace zav {
namespace {

using R = CommandResult;
using Testing::TileSceneHost;

// Drives the map commands as script lines in a host that starts with an empty scene, then checks
// the command result, the log text and the objects left in the scene. Each test gets its own
// fixture, so state builds up only within a test, where later lines often need the objects made by
// earlier ones. Tests that put sprites on cells first call BindTown, since those commands are
// refused without a walk area. Objects are looked up again by name after a line, because a command
// may replace the object behind a name.
class CmdHandlerMapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.StartEmpty()); }

    // The running ones.
    static std::vector<std::wstring> ChildNames(NObj& obj)
    {
        std::vector<std::wstring> names;
        // An ended child can still be in the list, so without the run state test a replaced sprite
        // could show up beside its successor under the same name.
        for (const auto& child : obj.GetAbstractState().GetComponent<CNode>().GetChildren())
            if (child->GetRunState() == NRunState::running)
                names.push_back(child->getName());
        return names;
    }

    TileSceneHost host;
};

TEST_F(CmdHandlerMapTest, TilemapMakesTheMapWithOneLayerChildPerTileLayer)
{
    // The last two numbers are depths: 3 goes to the map itself and 10 is the gap between its
    // layers.
    EXPECT_EQ(host.RunFetched(L"tilemap town town.json 100 50 3 10"), R::success) << host.Log();
    const std::shared_ptr<NObj> town = TileSceneHost::Obj(L"town");
    ASSERT_TRUE(town);
    EXPECT_EQ(town->getNType(), NType::tilemap);
    EXPECT_EQ(TileSceneHost::Transform(*town).GetR(), 3.0f);
    EXPECT_EQ(town->GetAbstractState().GetComponent<CColour>().GetRawVal().a, 255.0f);
    const std::vector<std::wstring> layers{L"town_ground", L"town_top"};
    EXPECT_EQ(ChildNames(*town), layers);
    // Layer depths are relative to the map, so the map's own 3 is not added: the first layer is at
    // 0 and the second at 0 + 10 = 10.
    EXPECT_EQ(TileSceneHost::Transform(*TileSceneHost::Obj(L"town_ground")).GetR(), 0.0f);
    EXPECT_EQ(TileSceneHost::Transform(*TileSceneHost::Obj(L"town_top")).GetR(), 10.0f);

    // Hidden, and from the top folder named by a leading '/'.
    EXPECT_EQ(host.RunFetched(L"tilemap0 hidden /Maps/town.json 0 0 0 1"), R::success) << host.Log();
    // The 0 at the end of the command name makes the object with alpha 0; it exists like the
    // others but is not seen.
    EXPECT_EQ(TileSceneHost::Obj(L"hidden")->GetAbstractState().GetComponent<CColour>().GetRawVal().a, 0.0f);
}

TEST_F(CmdHandlerMapTest, TilemapRefusals)
{
    // The JSON stops in the middle of the object, so the file can be fetched but not parsed. That
    // gives a different result from a file that is not there.
    host.WriteFile("Data/Maps/broken.json", "{\"width\": 4");
    // The first run only starts the load and asks to be run again; RunFetched carries the same
    // line through to its final result. This also leaves town in place for the rows below.
    EXPECT_EQ(host.Run(L"tilemap town town.json 0 0 0 10"), R::async_resource_loading);
    EXPECT_EQ(host.RunFetched(L"tilemap town town.json 0 0 0 10"), R::success);
    struct Row {
        const wchar_t* line;
        CommandResult result;
    };
    // The rows cover, in order, a missing file, a file that does not parse, a coordinate that is
    // not a number, and a name already held by a layer child of the town made above.
    const Row rows[] = {
        {L"tilemap gone missing.json 0 0 0 10", R::failure_error_handled},
        {L"tilemap broken broken.json 0 0 0 10", R::failure_no_error},
        {L"tilemap town town.json x 0 0 10", R::error_invalid_input},
        {L"tilemap town_ground town.json 0 0 0 10", R::failure_error_handled},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(host.RunFetched(row.line), row.result) << NHelper::ws2s(row.line) << host.Log();
        // Checked after every row, so a refused line must not leave a half-made map behind under
        // either name.
        EXPECT_FALSE(TileSceneHost::Obj(L"gone"));
        EXPECT_FALSE(TileSceneHost::Obj(L"broken"));
    }

    // A map in a form the reader does not read: one error saying what, and nothing more.
    Testing::TiledMap infinite;
    infinite.layers.push_back({"ground", std::vector<int64_t>(12, 1)});
    infinite.rest = R"("infinite":true,"orientation":"orthogonal")";
    // The second file starts as a copy of the first with the infinite flag turned off, so its
    // layer encoding is the one thing left for the reader to refuse.
    std::string encoded = infinite.Json();
    encoded.replace(encoded.find("\"infinite\":true"), 15, "\"infinite\":false");
    const size_t data = encoded.find("\"data\":[");
    // The length runs from the start of the data key up to and including the closing bracket, so
    // the whole array is swapped for a string and the JSON stays well formed.
    encoded.replace(data, encoded.find(']', data) - data + 1, R"("data":"AQAAAAEAAAA=","encoding":"base64")");
    host.WriteFile("Data/Maps/endless.json", infinite.Json());
    host.WriteFile("Data/Maps/encoded.json", encoded);
    for (const auto& [line, said] :
         {std::pair{L"tilemap endless endless.json 0 0 0 10", "infinite maps (layers of chunks) are not read"},
          std::pair{L"tilemap encoded encoded.json 0 0 0 10", "base64-encoded layers are not read; save the map "
                                                              "with CSV/array layer data"}}) {
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(line), R::failure_no_error) << host.Log();
        EXPECT_EQ(host.LogCount(said), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        // The reader's own message has to be the whole report; a second, general load failure on
        // top of it would tell the script writer nothing new.
        EXPECT_EQ(host.LogCount("loadFromStream FAILED"), 0) << host.Log();
    }
}

TEST_F(CmdHandlerMapTest, TileObjectsNeedAWalkArea)
{
    struct Row {
        const wchar_t* line;
        CommandResult result;
        const char* log;
    };
    // No map is loaded and no walk area is set at this point, so even town_ground is an unknown
    // name here. Each row must log its own reason once.
    const Row rows[] = {
        {L"walkAreaCG hero hero.png 2 1 5 0 0", R::failure_error_handled, "walk area does not exist"},
        {L"walkAreaTileChar cat walker.png 16 16 0 1 10 0 0 up", R::failure_error_handled, "walk area does not exist"},
        {L"tileMoveX hero 1", R::failure_error_handled, "walk area does not exist"},
        {L"walkSpeed hero 50", R::failure_error_handled, "target: hero does not exist or is not a valid tilemap_cg"},
        {L"walkArea town_ground", R::failure_error_handled,
         "could not find obj: town_ground that can be a walkable area (tile layer)"},
    };
    for (const Row& row : rows) {
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(row.line), row.result) << NHelper::ws2s(row.line);
        EXPECT_EQ(host.LogCount(row.log), 1) << host.Log();
    }

    // A walker that outlives its walk area: the speed is refused without the engine's check report.
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"walkAreaCG hero hero.png 2 1 5 0 0"), R::success) << host.Log();
    // Only the walk area goes; the hero object stays. The next line therefore gets past the check
    // that hero is a tile sprite and fails later, with a different result from the walkSpeed row
    // above.
    TileSceneHost::Pathfinder().ClearWalkArea();
    host.ClearLog();
    EXPECT_EQ(host.Run(L"walkSpeed hero 50"), R::error_invalid_input);
    EXPECT_EQ(host.LogCount("walk area does not exist"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("failed"), 0) << host.Log();
}

TEST_F(CmdHandlerMapTest, WalkAreaCGStandsTheSpriteOnItsCellAsAChildOfTheWalkArea)
{
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"walkAreaCG hero hero.png 2 1 5 0 0"), R::success) << host.Log();
    const std::shared_ptr<NObj> hero = TileSceneHost::Obj(L"hero");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->getNType(), NType::tilemap_cg);
    // Cells are 32 units wide and the sprite stands on the cell's centre: 2 * 32 + 16 = 80 and 1 *
    // 32 + 16 = 48.
    EXPECT_EQ(TileSceneHost::Centre(*hero), CoreMath::Vector2f(80.0f, 48.0f));
    EXPECT_EQ(TileSceneHost::Tiles(*hero).GetCurrentTile(), CoreMath::Vector2i(2, 1));
    EXPECT_EQ(TileSceneHost::Transform(*hero).GetR(), 5.0f);
    EXPECT_EQ(hero->GetAbstractState().GetComponent<CRenderable>()._same_z_resolution, 1);
    EXPECT_EQ(ChildNames(*TileSceneHost::Obj(L"town_ground")), std::vector<std::wstring>{L"hero"});
    // No speed was given, so the walker takes the default of 100.
    EXPECT_EQ(TileSceneHost::WalkSpeed(*hero), 100.0);

    // Again, hidden, shifted by its offset: the older sprite ends.
    ASSERT_EQ(host.RunFetched(L"walkAreaCG0 hero hero.png 0 0 5 3 -2"), R::success) << host.Log();
    host.Step();
    const std::shared_ptr<NObj> again = TileSceneHost::Obj(L"hero");
    ASSERT_TRUE(again);
    // The first pointer is still held here, so the old object's memory cannot be reused and
    // differing addresses prove that a new object was made.
    EXPECT_NE(again, hero);
    // Cell 0 0 has its centre at 16, 16; the offset 3, -2 moves the sprite to 19, 14 without
    // changing its cell.
    EXPECT_EQ(TileSceneHost::Centre(*again), CoreMath::Vector2f(19.0f, 14.0f));
    EXPECT_EQ(again->GetAbstractState().GetComponent<CColour>().GetRawVal().a, 0.0f);
    // One hero, not two: the replaced sprite no longer counts as a running child of the layer.
    EXPECT_EQ(ChildNames(*TileSceneHost::Obj(L"town_ground")), std::vector<std::wstring>{L"hero"});
}

TEST_F(CmdHandlerMapTest, WalkAreaTileCharReadsItsLayoutFromToken3AndStartsIdleInItsDirection)
{
    ASSERT_TRUE(host.BindTown());
    struct Row {
        const wchar_t* line;
        const wchar_t* name;
        const wchar_t* state;
        CoreMath::Vector2i cell;
    };
    // In the cat line token 3 is the number 16, so token 2 is the file. In the dog line token 3 is
    // walker.png, so the file and all that follows sit one place later. The dog line also leaves
    // out the direction, which gives right.
    const Row rows[] = {
        {L"walkAreaTileChar cat walker.png 16 16 0 1 10 0 0 up", L"cat", L"up.idle", {0, 1}},
        {L"walkAreaTileChar dog pets walker.png 16 16 3 2 10 0 0", L"dog", L"right.idle", {3, 2}},
        {L"walkAreaTileChar owl pets walker.png 16 16 2 0 10 0 0 left", L"owl", L"left.idle", {2, 0}},
        {L"walkAreaTileChar bat walker.png 16 16 3 0 10 0 0 down", L"bat", L"down.idle", {3, 0}},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(host.RunFetched(row.line), R::success) << NHelper::ws2s(row.line) << host.Log();
        // The cast gives null for an object of another kind as well as for a missing one, so the
        // next check covers both.
        const auto character = std::dynamic_pointer_cast<NTileChar>(TileSceneHost::Obj(row.name));
        ASSERT_TRUE(character) << NHelper::ws2s(row.name);
        EXPECT_EQ(character->GetState()._state_name, row.state) << NHelper::ws2s(row.name);
        EXPECT_EQ(TileSceneHost::Tiles(*character).GetCurrentTile(), row.cell) << NHelper::ws2s(row.name);
    }
    // The frames are 16 by 16, yet the character is centred on the 32-unit cell: 0 * 32 + 16 = 16
    // and 1 * 32 + 16 = 48.
    EXPECT_EQ(TileSceneHost::Centre(*TileSceneHost::Obj(L"cat")), CoreMath::Vector2f(16.0f, 48.0f));
}

TEST_F(CmdHandlerMapTest, WalkSpeedsAndSetState)
{
    ASSERT_TRUE(host.BindTown());
    ASSERT_EQ(host.RunFetched(L"walkAreaCG hero hero.png 2 1 5 0 0"), R::success) << host.Log();
    struct Row {
        const wchar_t* line;
        CommandResult result;
    };
    // Zero, negative and non-numeric speeds are invalid input, while a target that is not a tile
    // sprite, such as the map town, is a handled failure. setState succeeds even though nothing
    // here is called a, b or c.
    const Row rows[] = {
        {L"defaultWalkSpeed 0", R::error_invalid_input},   {L"defaultWalkSpeed -1", R::error_invalid_input},
        {L"defaultWalkSpeed x", R::error_invalid_input},   {L"walkSpeed hero -5", R::error_invalid_input},
        {L"walkSpeed hero 0", R::error_invalid_input},     {L"walkSpeed town 5", R::failure_error_handled},
        {L"setState a b c", R::success},
    };
    for (const Row& row : rows)
        EXPECT_EQ(host.Run(row.line), row.result) << NHelper::ws2s(row.line);
    // None of the refused lines may have touched the walker, so it still has the speed it was made
    // with.
    EXPECT_EQ(TileSceneHost::WalkSpeed(*TileSceneHost::Obj(L"hero")), 100.0);

    EXPECT_EQ(host.Run(L"walkSpeed hero 40"), R::success);
    EXPECT_EQ(TileSceneHost::WalkSpeed(*TileSceneHost::Obj(L"hero")), 40.0);
    // A new default reaches new walkers only.
    EXPECT_EQ(host.Run(L"defaultWalkSpeed 250"), R::success);
    EXPECT_EQ(host.Sys().default_walk_speed_ms_per_unit.getCurVal(), 250.0f);
    ASSERT_EQ(host.RunFetched(L"walkAreaCG other hero.png 0 0 5 0 0"), R::success) << host.Log();
    EXPECT_EQ(TileSceneHost::WalkSpeed(*TileSceneHost::Obj(L"other")), 250.0);
    // The hero keeps the 40 set on it by name, although the default changed after that.
    EXPECT_EQ(TileSceneHost::WalkSpeed(*TileSceneHost::Obj(L"hero")), 40.0);
}

TEST_F(CmdHandlerMapTest, AttachToWalkAreaGivesOneTerrainComponentWithTheLastOffset)
{
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), R::success);
    ASSERT_EQ(host.Run(L"empty f 0 0 0"), R::success);
    ASSERT_EQ(host.Run(L"timer t 100000 SystemLog \"x\""), R::success);
    // Gives -1 when the object has no terrain component, which keeps that case apart from a real
    // offset of 0. The name must belong to an existing object, since the lookup is not checked.
    const auto offset = [](const wchar_t* name) {
        const CTerrain* terrain = TileSceneHost::Obj(name)->GetAbstractState().TryGetComponent<CTerrain>();
        return terrain ? terrain->_height_offset : -1.0f;
    };
    EXPECT_EQ(host.Run(L"attachToWalkArea e"), R::success);
    EXPECT_EQ(offset(L"e"), 0.0f);
    EXPECT_EQ(host.Run(L"attachToWalkArea e 5"), R::success);
    // A second attach changes the offset of the component already there: 5 replaces 0.
    EXPECT_EQ(offset(L"e"), 5.0f);

    host.ClearLog();
    EXPECT_EQ(host.Run(L"attachToWalkArea t, f"), R::success);
    // A timer cannot be attached. It is reported and passed over, and f later in the same list is
    // still attached. The line break and bracket in the searched text pin down where the message
    // ends.
    EXPECT_EQ(host.LogCount("cannot attach obj: 't' to walkarea\n("), 1) << host.Log();
    EXPECT_EQ(offset(L"f"), 0.0f);
    EXPECT_FALSE(TileSceneHost::Obj(L"t")->GetAbstractState().HasComponent<CTerrain>());

    host.ClearLog();
    // A name that matches nothing is no error for attachToWalkArea, whereas setWalkArea_Model
    // below fails on an unknown name.
    EXPECT_EQ(host.Run(L"attachToWalkArea nothing_here 3"), R::success);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    EXPECT_EQ(host.Run(L"setWalkArea_Model nobody"), R::failure_error_handled);
}

}  // namespace
}  // namespace zav
