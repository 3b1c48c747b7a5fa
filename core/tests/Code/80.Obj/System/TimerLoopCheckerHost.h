// A script host for the timer, state-loop and variable-checker tests: a main script with nothing to
// read, the three objects' scene readers (and the empty object's) registered while it lives, a
// scene save and load round trip as a save game makes it, and readers of what the objects keep.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

class TimerLoopCheckerHost : public ScriptHost {
public:
    TimerLoopCheckerHost()
    {
        CObjTypeRegistry::Register(NType::timer, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NTimer::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::state_loop, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NStateLoop::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::var_checker, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NVarChecker::CreateFromData(node));
        });
        CObjTypeRegistry::Register(NType::empty, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NEmpty::CreateFromData(node));
        });
    }
    ~TimerLoopCheckerHost()
    {
        for (NType type : {NType::timer, NType::state_loop, NType::var_checker, NType::empty})
            CObjTypeRegistry::Unregister(type);
    }
    TimerLoopCheckerHost(const TimerLoopCheckerHost&) = delete;
    TimerLoopCheckerHost& operator=(const TimerLoopCheckerHost&) = delete;

    bool StartEmpty() { return Start("// lines come from the test\n") && (Step(), true); }

    // The scene saved and rebuilt from the save, as a save game's load does.
    void SaveAndLoadScene()
    {
        pugi::xml_document doc;
        ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(doc.append_child("save")));
        CObjMgr::GetInstance().RemoveEntities();
        ASSERT_TRUE(CObjMgr::GetInstance().CreateFromData(doc.child("save")));
    }

    template <typename T>
    static std::shared_ptr<T> Find(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<T>(CObjHelper::getObjWithName(name));
    }
    // A text variable's value as UTF-8 ("<missing>" when there is none).
    std::string Text(const wchar_t* name) const { return VarText(name); }
};

}  // namespace zav::Testing
