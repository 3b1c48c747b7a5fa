// A scene at 1280 x 720 with its camera made by NCamera::Create, objects with a transform to follow,
// the time manager and the shared follow velocity at zero.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Support/TweenScene.h"

namespace zav::Testing {

class CameraScene : public TweenScene {
public:
    explicit CameraScene(bool gameplay = true) : TweenScene(gameplay)
    {
        CTimeMgr::Create();
        CoreHelper::CoreVars().viewport_size = {1280, 720};
        entities().pCamera = NCamera::Create();
        ResetSmoothDampVelocity();
    }
    ~CameraScene()
    {
        entities().pCamera.reset();
        CoreHelper::CoreVars().viewport_size = _viewport;
        CTimeMgr::Destroy();
    }

    NCamera& camera() { return *entities().pCamera; }
    sCamera& record(NStateGetMethod method = NStateGetMethod::GET) { return camera().GetState(method); }
    CTransform& cameraTransform() { return record().GetComponent<CTransform>(); }
    // The camera's centre with its layer.
    glm::vec3 Centre()
    {
        const CoreMath::Vector3f b = cameraTransform().GetBounds();
        const CoreMath::Vector3f p = cameraTransform().getZavPositionTLXYR();
        return {p.x() + b.x() * 0.5f, p.y() + b.y() * 0.5f, p.z()};
    }
    void PlaceCentre(float x, float y, float r)
    {
        const CoreMath::Vector3f b = cameraTransform().GetBounds();
        cameraTransform().SetXYR(x - b.x() * 0.5f, y - b.y() * 0.5f, r);
    }

    // An object of the given size whose top-left lies at (x, y) on layer r.
    std::shared_ptr<TweenObj> AddTarget(const std::wstring& name, float x, float y, float r, float w = 0.0f,
                                        float h = 0.0f)
    {
        auto obj = AddObj(name);
        CTransform& t = obj->Get<CTransform>(NStateGetMethod::PUSH);
        t.SetBounds(w, h, 0.0f);
        t.SetXYR(x, y, r);
        return obj;
    }

    // One late pass of the camera in a render frame of its own.
    void Frame()
    {
        ++CoreHelper::CoreVars().core_render_frame_id;
        camera().UpdateObj_Last();
    }

private:
    CoreMath::Vector2i _viewport = CoreHelper::CoreVars().viewport_size;
};

}  // namespace zav::Testing
