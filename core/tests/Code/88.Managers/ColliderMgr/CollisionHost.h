// A script host in play mode for collision tests: collider rectangles and spheres, tile sprites with
// tile colliders on a stand-in walk area, and a collision manager that records every command it
// queues before queueing it as the engine does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/80.Obj/Physics/NColliderRect.h"
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

inline CCollider& ColliderOf(NObj& obj) { return obj.GetAbstractState().GetComponent<CCollider>(); }
inline CTransform& TransformOf(NObj& obj) { return obj.GetAbstractState().GetComponent<CTransform>(); }

class RecordingColliders : public CColliderMgr {
public:
    struct Queued {
        int32_t parser = 0;
        std::wstring source;
        std::wstring line;
    };

    std::vector<Queued> queued;

protected:
    void ExecuteCollisionCommand_Actual(int32_t parser, ParseHandler::ParseInfo&& info) override
    {
        queued.push_back({parser, info.source, info.line});
        CColliderMgr::ExecuteCollisionCommand_Actual(parser, std::move(info));
    }
};

// A bound walk area of 32-pixel cells, so tile sprites can be made.
class CellArea : public CPathfinderMgr {
public:
    bool HasWalkAreaObj() const override { return true; }
    CoreMath::Vector2i GetCellSize() const override { return {32, 32}; }
};

class CollisionHost : public ScriptHost {
public:
    explicit CollisionHost(const Options& options = {}) : ScriptHost(options)
    {
        if (!Start("// lines come from the test\n"))
            return;
        Step();
        CColliderMgr::Destroy();
        colliders = &CColliderMgr::CreateDerived<RecordingColliders>();
        CPathfinderMgr::Destroy();
        CPathfinderMgr::CreateDerived<CellArea>();
        WriteFile("Data/Images/tile.png", SolidPngBytes(8, 8, {0, 0, 255, 255}));
    }

    CColliderMgr& mgr() { return *colliders; }
    int32_t Group(const std::wstring& name) { return colliders->GetCollisionGroupID(name); }

    // A rectangle of w × h centred on (cx, cy) at layer r.
    std::shared_ptr<NColliderRect> Rect(const std::wstring& name, const std::wstring& group, float cx, float cy,
                                        int w, int h, float r = 0.0f)
    {
        auto obj = NColliderRect::SetRect(name, w, h);
        Place(obj, group, cx, cy, r);
        return obj;
    }
    std::shared_ptr<NColliderRect> Sphere(const std::wstring& name, const std::wstring& group, float cx, float cy,
                                          float radius, float r = 0.0f)
    {
        auto obj = NColliderRect::SetSphere(name, radius);
        Place(obj, group, cx, cy, r);
        return obj;
    }
    // A tile sprite on the cell, facing that way, with a tile collider of the group.
    std::shared_ptr<NTileSprite> Tile(const std::wstring& name, const std::wstring& group, int column, int row,
                                      int32_t facing = CTileConfiguration::none)
    {
        auto obj = NTileSprite::Create(name, L"tile.png", {0, 0});
        EXPECT_TRUE(obj) << Log();
        if (!obj)
            return nullptr;
        auto& state = obj->GetState();
        CCollider& collider = state.AddComponent<CCollider>();
        collider.shape = ColliderType::rect_tile;
        collider.accept_collision_type = JudgeCollisionType::tile_overlap;
        collider.group_id = Group(group);
        CTileConfiguration& tile = state.GetComponent<CTileConfiguration>();
        tile.SetCurrentTile({column, row});
        tile._direction = facing;
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }

    // The group of the named object's collider; 0 without one.
    static int32_t GroupOf(const std::wstring& name)
    {
        const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
        const CCollider* collider = obj ? obj->GetAbstractState().TryGetComponent<CCollider>() : nullptr;
        return collider ? collider->group_id : 0;
    }

    template <typename T>
    static void MoveTo(T& obj, float cx, float cy)
    {
        obj.GetState().template GetComponent<CTransform>().SetXY(cx, cy);
    }

    // One collision frame by hand: the frame start, the collection with its update, and the fixed
    // step's update when asked.
    void Frame(bool fixed = false)
    {
        colliders->BeginFrame();
        colliders->CollectColliders();
        if (fixed)
            colliders->UpdateAll();
    }

    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        for (const auto& q : colliders->queued)
            lines.push_back(q.line);
        return lines;
    }

    RecordingColliders* colliders = nullptr;

private:
    template <typename T>
    void Place(const std::shared_ptr<T>& obj, const std::wstring& group, float cx, float cy, float r)
    {
        auto& state = obj->GetState();
        state.template GetComponent<CCollider>().group_id = Group(group);
        CTransform& transform = state.template GetComponent<CTransform>();
        transform.SetXYR(cx, cy, r);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
    }
};

}  // namespace zav::Testing
