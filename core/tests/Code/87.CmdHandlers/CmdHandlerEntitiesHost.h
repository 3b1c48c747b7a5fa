// A script host for the object commands: a game holding Data/Images/img.png (100x50), a render
// size of 1280x720, and readers of what the commands set on an object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

// Adds object readers to the script host. They take a reference to an object, so a caller has to
// make sure that Obj found one before passing it on. The readers fetch the component anew at each
// call and therefore show its current state.
class EntitiesHost : public ScriptHost {
public:
    // The image is written at construction, before a test can start the game, so a script may use
    // it from its first line.
    explicit EntitiesHost(const Options& options = Options{}) : ScriptHost(options) { WriteImage("img.png", 100, 50); }

    // One colour all over.
    void WriteImage(const std::string& name, int w, int h, std::array<std::uint8_t, 4> colour = {40, 200, 90, 255})
    {
        WriteFile("Data/Images/" + name, SolidPngBytes(w, h, colour));
    }

    // Lists the direct children of the root that are in the running state, in the root's order;
    // those in another state are left out. The list is a snapshot whose shared pointers keep the
    // objects alive, so it must be fetched again after further steps.
    static std::vector<std::shared_ptr<NObj>> RootChildren()
    {
        std::vector<std::shared_ptr<NObj>> running;
        for (const auto& child : CoreHelper::Entities().pRoot->GetAbstractState().GetComponent<CNode>().GetChildren())
            if (child->GetRunState() == NRunState::running)
                running.push_back(child);
        return running;
    }
    static std::shared_ptr<NObj> Obj(const wchar_t* name) { return CObjHelper::getObjWithName(name); }
    // Returns the component itself and not a copy, so the reference must not be used after the
    // object is gone.
    static CTransform& Transform(NObj& obj) { return obj.GetAbstractState().GetComponent<CTransform>(); }
    static float Alpha(NObj& obj) { return obj.GetAbstractState().GetComponent<CColour>().GetRawVal().a; }
    static CameraRelationship Camera(NObj& obj)
    {
        return obj.GetAbstractState().GetComponent<CRenderable>()._camera_relationship;
    }
};

}  // namespace zav::Testing
