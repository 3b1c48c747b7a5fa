// A core with one engine state (its root and, on request, the camera, backlog and mouse cursor), an
// object manager, editing mode at line 0, and small test objects to build trees from.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav::Testing {

class sProbe : public NState_Abstract {};

// A scene object that counts its updates and can run test code inside its update.
class Probe : public StateObj<sProbe> {
public:
    Probe(const std::wstring& name, NType type = NType::cg) : StateObj<sProbe>(type, name) {}

    void Update(double ms) override
    {
        StateObj<sProbe>::Update(ms);
        ++updates;
        if (onUpdate)
            onUpdate(*this);
    }
    void OnRunStateRunning() override
    {
        StateObj<sProbe>::OnRunStateRunning();
        ++runningCalls;
    }

    CNode& Node(NStateGetMethod method = NStateGetMethod::GET) { return GetState(method).GetComponent<CNode>(); }

    int updates = 0;
    int runningCalls = 0;
    std::function<void(Probe&)> onUpdate;
};

// The same with a mask component in its record.
class MaskedProbe : public Probe {
public:
    explicit MaskedProbe(const std::wstring& name) : Probe(name)
    {
        GetState(NStateGetMethod::PUSH).AddComponent<CMask>();
    }
};

class SceneFixture {
public:
    SceneFixture() { CObjMgr::Create(); }
    ~SceneFixture() { CObjMgr::Destroy(); }
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    Entities& entities() { return *CoreMgr::GetInstance().vnstates.back()->pEntities; }
    NRoot& root() { return *entities().pRoot; }
    CObjMgr& mgr() { return CObjMgr::GetInstance(); }
    SysVars& sysVars() { return CoreHelper::SysVars(); }

    // The camera, backlog and mouse cursor slots filled.
    void AddSystemObjects()
    {
        entities().pCamera = std::make_shared<NCamera>();
        entities().pBacklog = std::make_shared<NBacklog>();
        entities().pMouseCursor = std::make_shared<NCursor>();
    }

    // A probe added under the root through the manager.
    template <typename T = Probe, typename... Args>
    std::shared_ptr<T> Add(const std::wstring& name, Args&&... args)
    {
        auto obj = std::make_shared<T>(name, std::forward<Args>(args)...);
        if (!mgr().AddToEntities(obj))
            return nullptr;
        return obj;
    }

    // Hangs child below parent on the parent's record for the current line.
    static bool Attach(NObj& parent, const std::shared_ptr<NObj>& child)
    {
        return parent.GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(child);
    }

    std::vector<NObj*> RootChildren()
    {
        std::vector<NObj*> children;
        for (const auto& child : root().GetState().GetComponent<CNode>().GetChildren())
            children.push_back(child.get());
        return children;
    }

private:
    // The core and its engine state come before the parsers, which look at its screen spaces.
    struct Core {
        explicit Core(RecordingApp& app) { CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>()); }
        ~Core() { CoreMgr::Destroy(); }
    };
    RecordingApp _app;
    Core _core{_app};

public:
    LineTrackFixture lines;
    // The destroy commands handed to the parser manager.
    NObj::DestroyLineRecorder destroyLines;
};

}  // namespace zav::Testing
