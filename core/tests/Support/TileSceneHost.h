// A script host with a small tile scene on disk: Maps/town.json, 4 x 3 cells of 32 pixels whose
// "ground" layer has an empty tile at index 5 (cell (1, 1)) and whose "top" layer is full; a tile set
// beside it; Images/hero.png (20 x 20) and Images/walker.png, a sheet of 16 x 16 frames, two per row
// and the eight rows of a tile character. Readers of what the map commands set on tile objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"
#include "Support/TiledMaps.h"

namespace zav::Testing {

class TileSceneHost : public ScriptHost {
public:
    explicit TileSceneHost(const Options& options = Options{}) : ScriptHost(options)
    {
        WriteFile("Data/Maps/tiles.png", SolidPngBytes(64, 64, {200, 60, 60, 255}));
        std::vector<int64_t> ground(12, 1);
        ground[5] = 0;
        WriteMap("town.json", 4, 3, 32, {{"ground", ground}, {"top", std::vector<int64_t>(12, 2)}});
        WriteFile("Data/Images/hero.png", SolidPngBytes(20, 20, {30, 30, 220, 255}));
        WriteFile("Data/Images/walker.png", SolidPngBytes(32, 128, {30, 220, 30, 255}));
    }

    // A map of square cells under Data/Maps/ with the shared tile set.
    void WriteMap(const std::string& name, int width, int height, int cell, std::vector<TiledLayer> layers)
    {
        TiledMap map;
        map.width = width;
        map.height = height;
        map.tile_width = map.tile_height = cell;
        map.tilesets = {TiledTileset(1, "./tiles.png", cell, cell, 64, 64, 64 / cell, (64 / cell) * (64 / cell))};
        map.layers = std::move(layers);
        WriteFile("Data/Maps/" + name, map.Json());
    }

    // The town map at (x, y), its ground layer bound as the walk area; false, with the test failed,
    // when either line fails.
    bool BindTown(float x = 0.0f, float y = 0.0f)
    {
        const CommandResult made =
            RunFetched(L"tilemap town town.json " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" 0 10");
        EXPECT_EQ(made, CommandResult::success) << Log();
        const CommandResult bound = Run(L"walkArea town_ground");
        EXPECT_EQ(bound, CommandResult::success) << Log();
        return made == CommandResult::success && bound == CommandResult::success;
    }

    static CPathfinderMgr& Pathfinder() { return CPathfinderMgr::GetInstance(); }
    static std::shared_ptr<NObj> Obj(const wchar_t* name) { return CObjHelper::getObjWithName(name); }
    static CTileConfiguration& Tiles(NObj& obj) { return obj.GetAbstractState().GetComponent<CTileConfiguration>(); }
    static CTransform& Transform(NObj& obj) { return obj.GetAbstractState().GetComponent<CTransform>(); }
    static double WalkSpeed(NObj& obj)
    {
        return obj.GetAbstractState().GetComponent<CSpriteAnimationCtrl>().GetData().frames_total_duration_ms_override;
    }
    // The centre of the object's bounds in its parent's pixels.
    static CoreMath::Vector2f Centre(NObj& obj)
    {
        const CoreMath::Vector3f centre = Transform(obj).GetLocalCenterXYR();
        return {centre.x(), centre.y()};
    }
};

}  // namespace zav::Testing
