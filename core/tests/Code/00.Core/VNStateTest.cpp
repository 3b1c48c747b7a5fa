/*
 * Tests how an engine state is copied, assigned to itself and updated, and what a new entity set
 * contains. The tests run under a core created for a given application type, while a line fixture
 * moves the current line that histories use as their key. Wrapped scene objects append their names
 * to one shared log when their state is requested for a push, so a test can compare the order in
 * which copying visits them. The rest check which data a copy shares with its source, and how the
 * system objects react to destruction, line changes and lookups.
 */
#include "Code/00.Core/VNState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Camera/NAxes.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Camera/NGrid.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LineTrackFixture;
using Testing::RecordingApp;

using PushLog = std::vector<std::wstring>;

// An object that writes its name into the log each time its state is pushed.
template <typename Base>
class Recording : public Base {
public:
    // The base is built first from the forwarded arguments. Virtual calls made during that
    // construction don't reach the override below, so building an object logs nothing through it.
    template <typename... Args>
    explicit Recording(PushLog& log, Args&&... args) : Base(std::forward<Args>(args)...), _log(log)
    {
    }

    // The name is logged before the base does its work, so the log shows the order in which
    // objects are entered: a parent comes before any children pushed from inside its own call.
    // Requests with another method pass through unlogged.
    NState_Abstract& GetAbstractState(NStateGetMethod method) override
    {
        if (method == NStateGetMethod::PUSH)
            _log.push_back(this->getName());
        return Base::GetAbstractState(method);
    }

    // The lines holding a record of the object's own; only for objects with a state history.
    std::vector<int32_t> HistoryKeys() const
    {
        // A member of a class template is compiled only where it is used, so a base without such a
        // map can still be wrapped as long as nobody calls this.
        std::vector<int32_t> keys;
        for (const auto& entry : this->_state.getMap())
            keys.push_back(entry.first);
        return keys;
    }

private:
    // Held by reference, so that all recorders of a test write into one list and their relative
    // order can be compared.
    PushLog& _log;
};

class sLeaf : public NState_Abstract {};

class Leaf : public StateObj<sLeaf> {
public:
    explicit Leaf(const std::wstring& name) : StateObj<sLeaf>(NType::cg, name) {}
};

// A core whose shell has the given application type, with one engine state made under it.
class CoreWithState {
public:
    // The application type must be settled before the state is made: the entity tests below expect
    // types 1 and 2 to yield the system objects and type 3 to leave them out.
    explicit CoreWithState(int appType = 1) : _app(appType)
    {
        CoreMgr::Create(&_app).vnstates.push_back(std::make_shared<VNState>());
    }
    // The body runs before the members are destroyed, so the core is gone before the application
    // object it was given a pointer to.
    ~CoreWithState() { CoreMgr::Destroy(); }
    // A copy would destroy the same global core a second time.
    CoreWithState(const CoreWithState&) = delete;
    CoreWithState& operator=(const CoreWithState&) = delete;

    // Looked up through the manager on every call; it relies on the constructor having added a
    // state, since back() needs a non-empty list.
    VNState& State() { return *CoreMgr::GetInstance().vnstates.back(); }

private:
    RecordingApp _app;
};

class VNStateTest : public ::testing::Test {
protected:
    VNState& Source() { return core.State(); }

    // root -> child1 (-> grandchild), child2, all recording into the log; the log starts empty.
    void BuildTree()
    {
        // New objects on every call, so a test that loops over cases starts each one with
        // histories untouched by the case before.
        root = std::make_shared<Recording<NRoot>>(log);
        leaves = {std::make_shared<Recording<Leaf>>(log, L"child1"),
                  std::make_shared<Recording<Leaf>>(log, L"grandchild"),
                  std::make_shared<Recording<Leaf>>(log, L"child2")};
        // Children are attached through the state obtained with PUSH, which itself logs: these
        // three lines add child1 once and vn_root twice. Hence the clear at the end.
        ASSERT_TRUE(leaves[0]->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(leaves[1]));
        ASSERT_TRUE(root->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(leaves[0]));
        ASSERT_TRUE(root->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(leaves[2]));
        Source().pEntities->pRoot = root;
        log.clear();
    }

    // Members are built in this order and destroyed in reverse, so the core exists before the line
    // fixture and outlasts it.
    CoreWithState core;
    LineTrackFixture lines;
    PushLog log;
    std::shared_ptr<Recording<NRoot>> root;
    std::vector<std::shared_ptr<Recording<Leaf>>> leaves;
};

TEST_F(VNStateTest, CopyPushesTheTreeDepthFirstThenTheCameraThenTheBacklog)
{
    const struct {
        const char* name;
        bool withCamera;
        PushLog expected;
    } cases[] = {
        {"with camera", true, {L"vn_root", L"child1", L"grandchild", L"child2", L"vn_sys_camera", L"vn_backlog"}},
        {"before the camera exists", false, {L"vn_root", L"child1", L"grandchild", L"child2", L"vn_backlog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildTree();
        // Made in both cases, though attached in only one, so the case without a camera can also
        // show that a detached one is left alone.
        auto camera = std::make_shared<Recording<NCamera>>(log);
        Source().pEntities->pCamera = c.withCamera ? camera : nullptr;
        Source().pEntities->pBacklog = std::make_shared<Recording<NBacklog>>(log);
        log.clear();
        // An editor host enters play mode first, so the entries land on the trigger line + 1.
        lines.SetGameplayMode(true, 4);

        // Opened after the setup, so only checks recorded from the copying onwards are counted.
        const CheckCapture checks;
        const VNState copy(Source());

        EXPECT_EQ(log, c.expected);
        // Each pushed object now holds a record of its own under the play-mode key.
        const std::vector<int32_t> pushed{0, 5};
        EXPECT_EQ(root->HistoryKeys(), pushed);
        for (const auto& leaf : leaves)
            EXPECT_EQ(leaf->HistoryKeys(), pushed) << leaf->getName();
        EXPECT_EQ(camera->HistoryKeys(), c.withCamera ? pushed : std::vector<int32_t>{0});

        // The objects are shared; only the records holding them are new.
        EXPECT_NE(copy.pEntities, Source().pEntities);
        EXPECT_NE(copy.pSysVars, Source().pSysVars);
        EXPECT_EQ(copy.pEntities->pRoot, Source().pEntities->pRoot);
        EXPECT_EQ(copy.pEntities->pCamera, Source().pEntities->pCamera);
        EXPECT_EQ(copy.pEntities->pBacklog, Source().pEntities->pBacklog);
        // Application type 1 creates the cursor, axes and grid, so these compare real objects and
        // not two null pointers.
        EXPECT_EQ(copy.pEntities->pMouseCursor, Source().pEntities->pMouseCursor);
        EXPECT_EQ(copy.pEntities->pAxes, Source().pEntities->pAxes);
        EXPECT_EQ(copy.pEntities->pGrid, Source().pEntities->pGrid);
        EXPECT_EQ(copy.pEntities->pAux, nullptr);
        EXPECT_EQ(checks.Checks(), 0);

        // Leaving play mode here lets the next case build its tree outside it; otherwise the setup
        // pushes could land under the play-mode key too.
        lines.SetGameplayMode(false, 0);
    }
}

TEST_F(VNStateTest, AssigningAStateToItselfPushesNothingAndKeepsItsRecords)
{
    BuildTree();
    Source().pEntities->pCamera = std::make_shared<Recording<NCamera>>(log);
    log.clear();
    // Holding both pointers keeps the old records alive, so a replacement could not be allocated
    // at the same address and pass for the original.
    const auto sysVars = Source().pSysVars;
    const auto entities = Source().pEntities;

    VNState& same = Source();
    Source() = same;

    EXPECT_EQ(log, PushLog{});
    EXPECT_EQ(Source().pSysVars, sysVars);
    EXPECT_EQ(Source().pEntities, entities);
}

TEST_F(VNStateTest, CopiedSystemVariablesAreTheirOwnButScreenSpacesAreShared)
{
    lines.SetLine(3);
    Source().pSysVars->title_suffix.setCurVal(L"source");
    VNState copy(Source());

    copy.pSysVars->run_physics.setCurVal(false);
    copy.pSysVars->title_suffix.setCurVal(L"copy");
    EXPECT_TRUE(Source().pSysVars->run_physics.getCurVal());
    EXPECT_EQ(Source().pSysVars->title_suffix.getCurVal(), L"source");
    EXPECT_EQ(copy.pSysVars->title_suffix.getMap().size(), 1u) << "the copy took the history and wrote over line 3";

    // The root screen and the screen spaces on the stack are the same objects in both.
    ASSERT_NE(copy.pSysVars->screen, nullptr);
    // Written through the copy and read back through the source, which works only if both point to
    // one screen object.
    copy.pSysVars->screen->source_parser_unique_id = 42;
    EXPECT_EQ(Source().pSysVars->screen->source_parser_unique_id, 42);
    const auto copied = copy.pSysVars->screenSpaceStack.getCurVal();
    const auto original = Source().pSysVars->screenSpaceStack.getCurVal();
    ASSERT_EQ(copied.size(), 1u);
    ASSERT_EQ(original.size(), 1u);
    copied.back()->can_ignore_on_return_to_main = true;
    EXPECT_TRUE(original.back()->can_ignore_on_return_to_main);
}

// A user variable holding the list [1, 2, 3].
VNVar ListVar()
{
    // The list and each number in it are separately allocated and held by pointer, so a copy has
    // two levels at which it could still share data with its source.
    auto list = std::make_shared<Calc::ListToken>();
    for (double n : {1.0, 2.0, 3.0})
        list->_content.push_back(std::make_shared<Calc::Token>(n));
    VNVar var;
    var.range = VNVarRange::DATA;
    var.value = list;
    return var;
}

TEST_F(VNStateTest, ElementWrittenIntoAListOfTheCopyLeavesTheSourceListAlone)
{
    const struct {
        const char* where;
        void (*put)(LineTrackVar<SysVars::UserVars>&, VNVar);
    } cases[] = {
        {"in a history entry",
         [](LineTrackVar<SysVars::UserVars>& vars, VNVar var) {
             vars.setCurVal(SysVars::UserVars{{{L"list", std::move(var)}}});
         }},
        {"in the default",
         [](LineTrackVar<SysVars::UserVars>& vars, VNVar var) {
             vars.reset(SysVars::UserVars{{{L"list", std::move(var)}}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        c.put(Source().pSysVars->user_vars, ListVar());
        const VNState copy(Source());

        // The expression language reads the variable's token and writes elements through it.
        const auto token = copy.pSysVars->user_vars.getCurVal().el.at(L"list").value;
        auto* list = dynamic_cast<Calc::ListToken*>(token.get());
        ASSERT_NE(list, nullptr);
        // The two writes test different depths. Replacing slot 0 would show in the source if the
        // list itself were shared; overwriting the token in slot 1 would show even if just the
        // list had been duplicated and its elements shared. The copy becomes [10, 20, 3] while the
        // source must still read [1, 2, 3].
        list->_content[0] = std::make_shared<Calc::Token>(10.0);
        *list->_content[1] = Calc::Token(20.0);

        const auto* source = dynamic_cast<const Calc::ListToken*>(
            Source().pSysVars->user_vars.getCurVal().el.at(L"list").value.get());
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->_content.size(), 3u);
        EXPECT_EQ(source->_content[0]->GetNumber(), 1.0);
        EXPECT_EQ(source->_content[1]->GetNumber(), 2.0);
        EXPECT_EQ(source->_content[2]->GetNumber(), 3.0);
    }
}

TEST_F(VNStateTest, UpdateRunsTheSystemVariablesUpdate)
{
    lines.SetLine(12);
    Source().pSysVars->title_suffix.setCurVal(L"late");
    lines.SetLine(10);

    Source().Update(0.0);

    EXPECT_TRUE(Source().pSysVars->title_suffix.getMap().empty()) << "trimmed back to line 10";
}

TEST(EntitiesTest, NewEntitySetHoldsTheSystemObjectsExceptInAHeadlessHost)
{
    const struct {
        int appType;
        bool systemObjects;
    } cases[] = {
        {1, true},
        {2, true},
        {3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appType);
        // Built inside the loop, so each case gets its own core, torn down before the next one is
        // created, also when the case ends through continue.
        CoreWithState core(c.appType);
        const Entities& set = *core.State().pEntities;

        ASSERT_NE(set.pRoot, nullptr);
        EXPECT_EQ(set.pRoot->getName(), L"vn_root");
        EXPECT_EQ(set.pCamera, nullptr) << "the core's start makes the camera";
        EXPECT_EQ(set.pAux, nullptr);
        if (!c.systemObjects) {
            EXPECT_EQ(set.pBacklog, nullptr);
            EXPECT_EQ(set.pMouseCursor, nullptr);
            EXPECT_EQ(set.pAxes, nullptr);
            EXPECT_EQ(set.pGrid, nullptr);
            continue;
        }
        ASSERT_NE(set.pBacklog, nullptr);
        ASSERT_NE(set.pMouseCursor, nullptr);
        ASSERT_NE(set.pAxes, nullptr);
        ASSERT_NE(set.pGrid, nullptr);
        // References are taken only after the null assertions above. Axes and grid are expected to
        // carry the same name and type.
        const struct {
            NObj& obj;
            const wchar_t* name;
            NType type;
        } objects[] = {
            {*set.pBacklog, L"vn_backlog", NType::sysBacklog},
            {*set.pMouseCursor, L"vn_mousecursor", NType::sysMouseCursor},
            {*set.pAxes, L"vn_axes", NType::axes},
            {*set.pGrid, L"vn_axes", NType::axes},
        };
        for (const auto& o : objects) {
            EXPECT_EQ(o.obj.getName(), o.name);
            EXPECT_EQ(o.obj.getNType(), o.type);
        }
        EXPECT_TRUE(set.pMouseCursor->GetState().HasComponent<CNonDestroyable>());
    }
}

TEST(EntitiesTest, CameraAndCursorRefuseToBeDestroyed)
{
    CoreWithState core;
    LineTrackFixture lines;
    const auto camera = NCamera::Create();
    ASSERT_NE(camera, nullptr);
    const auto cursor = NCursor::CreateSpriteBuffer();
    ASSERT_NE(cursor, nullptr);
    EXPECT_NE(cursor, core.State().pEntities->pMouseCursor) << "a fresh cursor each time";

    for (NObj* obj : {static_cast<NObj*>(camera.get()), static_cast<NObj*>(cursor.get())}) {
        EXPECT_TRUE(obj->GetAbstractState().HasComponent<CNonDestroyable>());
        // One capture per object, so the refusal message must appear exactly once for each, and as
        // plain log text without a check being recorded.
        const CheckCapture log;
        EXPECT_FALSE(obj->Destroy());
        EXPECT_EQ(obj->GetRunState(), NRunState::running);
        EXPECT_EQ(log.Count("attempting to destroy un-destroyable entity: '" + NHelper::ws2s(obj->getName()) +
                            "'. skipping."),
                  1)
            << log.Text();
        EXPECT_EQ(log.Checks(), 0);
    }
}

TEST(EntitiesTest, AxesAndGridAreAlwaysRunningAndNotFoundByName)
{
    CoreWithState core;
    LineTrackFixture lines;
    lines.SetLine(10);
    core.State().pEntities = std::make_shared<Entities>();
    const Entities& set = *core.State().pEntities;
    lines.SetLine(2);
    const CheckCapture log;

    for (NObj* obj : {static_cast<NObj*>(set.pAxes.get()), static_cast<NObj*>(set.pGrid.get())}) {
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->GetRunState(), NRunState::running) << "made on line 10, still there on line 2";
        EXPECT_FALSE(obj->Destroy());
    }

    // Both live beside the tree, where no lookup goes; the cursor is visited by the many-result one.
    EXPECT_EQ(CObjHelper::getObjWithName(L"vn_axes"), nullptr);
    // Because axes and grid share name and type, each of these lookups would catch either of them.
    // The cursor search at the end must find exactly one object, which shows that the condition
    // lookup does reach beyond the tree.
    EXPECT_TRUE(CObjHelper::getObjsWithNType(NType::axes).empty());
    EXPECT_TRUE(CObjHelper::getObjsWithNameRegex(L"vn_axes", false).empty());
    EXPECT_TRUE(CObjHelper::getObjsWithCondition([](NObj& obj) { return obj.getNType() == NType::axes; }).empty());
    EXPECT_EQ(CObjHelper::getObjsWithCondition([](NObj& obj) { return obj.getName() == L"vn_mousecursor"; }).size(),
              1u);
    EXPECT_EQ(log.Checks(), 0);
}

}  // namespace
}  // namespace zav
