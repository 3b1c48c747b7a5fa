/*
 * Exercises the static lookups of CObjHelper, the rules for object names, the generation of unused
 * names and NObjRef, which tracks an object by name. The LookupScene tests start from the same
 * small tree, built anew for each test, whose terminated, particle and backlog members show what a
 * search leaves out. The ObjNames tests set up their own scenes, because the numbers handed out
 * depend on the names present and on a table kept by the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/ObjMgr/NObjRef.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/89.Misc/Helper.h"
#include "SceneFixture.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::Probe;
using Testing::SceneFixture;

std::vector<std::wstring> Names(const CObjHelper::ObjList& objects)
{
    std::vector<std::wstring> names;
    for (const auto& obj : objects)
        names.push_back(obj->getName());
    return names;
}

// root: s1 (cg), box (textbox), dead (terminated) > under_dead, pm (particle maker) > spark (particle),
// ~vn_backlog_btn (button); beside it the camera, the backlog and the mouse cursor; a user variable
// "score".
class LookupScene : public ::testing::Test {
protected:
    LookupScene()
    {
        scene.lines.SetLine(1);
        scene.AddSystemObjects();
        s1 = scene.Add(L"s1", NType::cg);
        box = scene.Add(L"box", NType::textbox);
        dead = scene.Add(L"dead", NType::cg);
        underDead = std::make_shared<Probe>(L"under_dead");
        SceneFixture::Attach(*dead, underDead);
        pm = scene.Add(L"pm", NType::particle_maker);
        spark = std::make_shared<Probe>(L"spark", NType::particle);
        SceneFixture::Attach(*pm, spark);
        backlogButton = scene.Add(L"~vn_backlog_btn", NType::button);
        scene.sysVars().user_vars.getCurValMod().el[L"score"] = VNVar(1.0f, VNVarRange::TEMP_GLOBAL);
        // Only the parent is ended, so a lookup that misses under_dead shows that the search does
        // not go below a terminated object.
        dead->setRunState(NRunState::terminated);
    }

    // Declared before the pointers, so the scene is destroyed after them.
    SceneFixture scene;
    std::shared_ptr<Probe> s1, box, dead, underDead, pm, spark, backlogButton;
};

// The single search by name accepts double quotes around the name, is case-sensitive and finds the
// camera and the root, but neither the backlog nor the mouse cursor.
TEST_F(LookupScene, GetObjWithNameSearchesTheCameraAndTheRunningTree)
{
    ASSERT_TRUE(s1 && box && dead && pm && backlogButton);
    struct Row {
        const wchar_t* name;
        NObj* expected;
    };
    const Row rows[] = {
        {L"s1", s1.get()},
        {L"\"s1\"", s1.get()},
        {L"vn_sys_camera", scene.entities().pCamera.get()},
        {L"spark", spark.get()},
        {L"vn_root", &scene.root()},
        {L"vn_backlog", nullptr},
        {L"vn_mousecursor", nullptr},
        {L"dead", nullptr},
        {L"under_dead", nullptr},
        {L"S1", nullptr},
        {L"", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CObjHelper::getObjWithName(row.name).get(), row.expected) << NHelper::ws2s(row.name);

    // A name that no object bears can still belong to a user variable. The result is then an
    // object of kind variable whose own name is empty.
    const auto variable = CObjHelper::getObjWithName(L"score");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->getNType(), NType::variable);
    EXPECT_EQ(variable->getName(), L"");
    EXPECT_EQ(CObjHelper::getObjWithNType(NType::particle).get(), spark.get());
    EXPECT_EQ(CObjHelper::getObjWithNType(NType::sysMouseCursor), nullptr);
}

// Finding nothing and searching wrongly are told apart. An unused name is a valid search without a
// result, whereas an empty name, an empty set of kinds or an object of the wrong kind makes the
// search invalid. The mismatch is logged only on request: s1 is a cg, so asking for a textbox logs
// once or not at all.
TEST_F(LookupScene, GetObjWithNameAndOfTypeRefusesOtherKinds)
{
    struct Row {
        const wchar_t* name;
        CObjHelper::NTypeSet allowed;
        bool log;
        NObj* found;
        bool valid;
        int mismatchLogs;
    };
    const Row rows[] = {
        {L"box", {NType::textbox}, true, box.get(), true, 0},
        {L"nobody", {NType::textbox}, true, nullptr, true, 0},
        {L"", {NType::textbox}, true, nullptr, false, 0},
        {L"box", {}, true, nullptr, false, 0},
        {L"s1", {NType::textbox}, true, nullptr, false, 1},
        {L"s1", {NType::textbox}, false, nullptr, false, 0},
        {L"score", {NType::variable}, true, CObjHelper::getObjWithName(L"score").get(), true, 0},
    };
    for (const Row& row : rows) {
        CheckCapture capture;
        const auto result = CObjHelper::getObjWithName_andOfType(row.name, row.allowed, row.log);
        EXPECT_EQ(result.foundEntity.get(), row.found) << NHelper::ws2s(row.name);
        EXPECT_EQ(result.is_valid_search, row.valid) << NHelper::ws2s(row.name);
        EXPECT_EQ(capture.Count("name 's1' already belongs to an object of another kind (cg, where textbox is wanted); "
                                "use another name\n("),
                  row.mismatchLogs)
            << capture.Text();
    }
}

// The search for all kinds lists the camera, the cursor and the root, then the root's children in
// the order they were added. dead and its child are missing as well, because dead is terminated.
TEST_F(LookupScene, ManyResultSearchesLeaveOutBacklogObjectsAndParticles)
{
    EXPECT_EQ(Names(CObjHelper::getObjsWithNType(NType::all)),
              (std::vector<std::wstring>{L"vn_sys_camera", L"vn_mousecursor", L"vn_root", L"s1", L"box", L"pm"}));
    EXPECT_EQ(Names(CObjHelper::getObjsWithNTypes({NType::cg, NType::textbox})),
              (std::vector<std::wstring>{L"s1", L"box"}));
    // The predicate search itself keeps backlog objects; only the kind filter drops them.
    EXPECT_EQ(Names(CObjHelper::getObjsWithCondition([](NObj& obj) { return obj.getNType() == NType::button; })),
              std::vector<std::wstring>{L"~vn_backlog_btn"});
}

TEST_F(LookupScene, NameRegexIsAFullMatchAndLogsBadPatternsOnlyWhenAsked)
{
    EXPECT_EQ(Names(CObjHelper::getObjsWithNameRegex(L"b.*", true)), std::vector<std::wstring>{L"box"});
    EXPECT_EQ(Names(CObjHelper::getObjsWithNameRegexAndNTypes(L".*", {NType::cg})), std::vector<std::wstring>{L"s1"});
    EXPECT_TRUE(CObjHelper::getObjsWithNameRegex(L"", true).empty());

    for (const bool log : {false, true}) {
        CheckCapture capture;
        EXPECT_TRUE(CObjHelper::getObjsWithNameRegex(L"s1(", log).empty());
        EXPECT_EQ(capture.Count("[getObjsWithNameRegex] regex error: s1("), log ? 1 : 0) << capture.Text();
    }
}

// A long enough name or pattern overflowed the stack of a recursive matcher: neither reaches it.
TEST_F(LookupScene, NameRegexLeavesLongNamesAndPatternsAlone)
{
    // One name far above the limit and one exactly at it: the limit is inclusive, so .* still
    // finds the second.
    const std::wstring longName(30000, L'a');
    ASSERT_TRUE(SceneFixture::Attach(scene.root(), std::make_shared<Probe>(longName)));
    const std::wstring limitName(CObjHelper::kMaxNameSearchLength, L'b');
    ASSERT_TRUE(SceneFixture::Attach(scene.root(), std::make_shared<Probe>(limitName)));

    CheckCapture capture;
    const std::vector<std::wstring> all = Names(CObjHelper::getObjsWithNameRegex(L".*", true));
    EXPECT_EQ(std::count(all.begin(), all.end(), longName), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), limitName), 1);
    // a+ would fit the long name, so the empty result shows that this name was skipped.
    EXPECT_TRUE(CObjHelper::getObjsWithNameRegex(L"a+", true).empty());
    // The long name starts with the prefix too, but no number follows it, so index 0 is still
    // free.
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"a"), L"a0");

    // The first pattern is well formed but nests 20000 groups, the second is one character too
    // long, and the third finds the object of that very name. A refusal is reported like a
    // malformed pattern.
    const struct {
        std::wstring pattern;
        bool refused;
    } rows[] = {
        {std::wstring(20000, L'(') + std::wstring(20000, L')'), true},
        {std::wstring(CObjHelper::kMaxNameSearchLength + 1, L'b'), true},
        {limitName, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern.size());
        capture.Clear();
        EXPECT_EQ(CObjHelper::getObjsWithNameRegex(row.pattern, true).size(), row.refused ? 0u : 1u);
        EXPECT_EQ(capture.Count("[getObjsWithNameRegex] regex error: " + NHelper::ws2s(row.pattern)),
                  row.refused ? 1 : 0);
    }
}

TEST_F(LookupScene, ValidObjectNames)
{
    // The clash with a type name depends on the tokens held by the command manager, so cg is
    // registered first. The checks up to Destroy are EXPECTs; a failed ASSERT would return early
    // and leave the manager behind for later tests.
    CCommandMgr::Create()._data.typeMap[NType::cg].tokens.insert(L"cg");
    struct Row {
        const wchar_t* name;
        bool valid;
        const char* message;  // null: refused or accepted without a word
    };
    const Row rows[] = {
        {L"a12", true, nullptr},
        {L"obj(0", true, nullptr},
        {L"", false, nullptr},
        {L"cg", false, "(isValidObjNameFormat) name:cg overlaps with type name\n("},
        {L"1abc", false, nullptr},
        {L"true", false, nullptr},
        {L"false", false, nullptr},
        {L"a.b", false, nullptr},
        {L"a/b", false, nullptr},
        {L"score", false, "(isValidObjNameFormat) name: 'score', is an already existing user var name."},
    };
    for (const Row& row : rows) {
        CheckCapture capture;
        EXPECT_EQ(CObjHelper::isValidObjNameFormat(row.name), row.valid) << NHelper::ws2s(row.name);
        if (row.message) {
            EXPECT_EQ(capture.Count(row.message), 1) << capture.Text();
        } else {
            // Silence is part of the expectation: captured text of whatever kind fails the row.
            EXPECT_EQ(capture.Text(), "") << NHelper::ws2s(row.name);
        }
    }
    CCommandMgr::Destroy();
}

// Refresh reports a change, not just a state. An empty name gives none on a reference that held
// nothing, but updated on one that held box.
TEST_F(LookupScene, ObjRefFollowsTheNamedObject)
{
    NObjRef ref;
    EXPECT_EQ(ref.Refresh(L""), NObjRefResult::none);
    EXPECT_EQ(ref.Refresh(L"s1"), NObjRefResult::updated);
    EXPECT_EQ(ref.Get().get(), s1.get());
    EXPECT_EQ(ref.Refresh(L"s1"), NObjRefResult::unchanged);
    EXPECT_EQ(ref.Refresh(L"box"), NObjRefResult::updated);
    EXPECT_EQ(ref.Refresh(L""), NObjRefResult::updated);
    EXPECT_EQ(ref.Get(), nullptr);

    ASSERT_EQ(ref.Refresh(L"s1"), NObjRefResult::updated);
    // The fixture still owns s1, so the object stays in memory; it is lost because a terminated
    // object is no longer found by name.
    s1->Destroy();
    EXPECT_EQ(ref.Refresh(L"s1"), NObjRefResult::lost);
    EXPECT_EQ(ref.Get(), nullptr);
}

// The second call returns obj_1 although no obj_0 was added: the manager remembers an index per
// prefix. An editor update empties that table, and counting starts again at the first free number.
TEST(ObjNames, PrefixNamesCountUpUntilTheNextEditorUpdate)
{
    SceneFixture scene;
    scene.lines.SetLine(1);
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"obj_"), L"obj_0");
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"obj_"), L"obj_1");
    EXPECT_EQ(scene.mgr()._random_obj_prefix_min_index.size(), 1u);

    scene.mgr().Update(0);
    EXPECT_TRUE(scene.mgr()._random_obj_prefix_min_index.empty());
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"obj_"), L"obj_0");

    // In gameplay mode the table lives on.
    scene.lines.SetGameplayMode(true, 5);
    scene.mgr().Update(0);
    // obj_0 was handed out before the switch to gameplay mode, and the kept table remembers it.
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"obj_"), L"obj_1");
}

// A prefix is matched literally and at the start of the name. Read as a pattern, a+b would fit
// aab1 and lead to a+b2; taken literally only a+b0 is in use, which gives a+b1. In the same way
// xn2 does not block n2.
TEST(ObjNames, PrefixesStandForThemselves)
{
    struct Row {
        const wchar_t* prefix;
        std::vector<const wchar_t*> taken;
        const wchar_t* expected;
    };
    const Row rows[] = {
        {L"obj(", {L"obj(0"}, L"obj(1"},
        {L"a+b", {L"a+b0", L"aab1"}, L"a+b1"},
        {L"a.b_", {L"axb_0"}, L"a.b_0"},
        {L"n", {L"n0", L"n1", L"xn2"}, L"n2"},
    };
    for (const Row& row : rows) {
        SceneFixture scene;
        // Names the manager would refuse still occupy their place when attached directly.
        for (const wchar_t* name : row.taken)
            ASSERT_TRUE(SceneFixture::Attach(scene.root(), std::make_shared<Probe>(name)));
        CheckCapture capture;
        EXPECT_EQ(CObjHelper::create_random_obj_name(row.prefix), row.expected) << NHelper::ws2s(row.prefix);
        EXPECT_EQ(capture.Count("regex error"), 0) << capture.Text();
    }
}

TEST(ObjNames, IdsAndFileNames)
{
    SceneFixture scene;
    ASSERT_TRUE(SceneFixture::Attach(scene.root(), std::make_shared<Probe>(L"id0")));
    EXPECT_EQ(CObjHelper::create_random_obj_name(), L"id1");

    // Directories are cut at either kind of slash, the rest is lowercased and only the last
    // extension goes: Room.v2.PNG becomes room.v2.
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"cg", L"Images\\BG\\Room.v2.PNG"), L"id_cg_room.v2_0");
    EXPECT_EQ(CObjHelper::create_random_obj_name(L"cg", L"images/noext"), L"id_cg_noext_0");
}

}  // namespace
}  // namespace zav
