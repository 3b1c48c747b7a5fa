// A headless game for tile objects: the parser game with the texture and tile-map caches, the object
// and tween managers and the readers of the four tile kinds; maps under Data/Maps/ and images under
// Data/Images/ are written by the tests. A path-finder double stands in for a bound walk area.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/80.Obj/Tilemap/NTilemap.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/ResourceMgrs/TilemapBufferMgr/TilemapBufferMgr.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Support/ParserGame.h"
#include "Support/PngFiles.h"
#include "Support/TiledMaps.h"

namespace zav::Testing {

// A walk area of the given cell size, bound to an object when one is set.
class WalkAreaDouble : public CPathfinderMgr {
public:
    bool HasWalkAreaObj() const override { return bound || walk_area != nullptr; }
    std::shared_ptr<NObj> GetWalkAreaObj() const override { return walk_area; }
    void ClearWalkArea() override
    {
        ++cleared;
        walk_area.reset();
    }
    CoreMath::Vector2i GetCellSize() const override { return cell; }

    bool bound = false;
    std::shared_ptr<NObj> walk_area;
    CoreMath::Vector2i cell{32, 32};
    int cleared = 0;
};

class TileGame : public ::testing::Test {
protected:
    TileGame()
    {
        CTextureMgr::Create();
        CTilemapBufferMgr::Create();
        CObjMgr::Create();
        CTweenMgr::Create();
        CObjTypeRegistry::Register(NType::tilemap, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTilemap::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::tilemap_layer, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTilelayer::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::tilemap_cg, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTileSprite::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::tilemap_char, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTileChar::CreateFromData(node));
        });
        CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(64, 36);
    }
    ~TileGame() override
    {
        Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
        for (const NType type : {NType::tilemap, NType::tilemap_layer, NType::tilemap_cg, NType::tilemap_char})
            CObjTypeRegistry::Unregister(type);
        if (CPathfinderMgr::Exists())
            CPathfinderMgr::Destroy();
        CTweenMgr::Destroy();
        CObjMgr::Destroy();
        CTilemapBufferMgr::Destroy();
        CTextureMgr::Destroy();
    }

    void Write(const std::string& relative, const std::string& bytes) { game.game.Write("Data/" + relative, bytes); }
    WalkAreaDouble& WalkArea()
    {
        if (CPathfinderMgr::Exists())
            CPathfinderMgr::Destroy();
        return CPathfinderMgr::CreateDerived<WalkAreaDouble>();
    }

    static NRoot& Root() { return *CoreHelper::Entities().pRoot; }
    static std::vector<std::shared_ptr<NObj>> RootChildren()
    {
        return Root().GetState().GetComponent<CNode>().GetChildren();
    }
    static std::vector<std::shared_ptr<NObj>> ChildrenOf(NObj& obj)
    {
        return obj.GetAbstractState().GetComponent<CNode>().GetChildren();
    }

    ParserGame game;
};

}  // namespace zav::Testing
