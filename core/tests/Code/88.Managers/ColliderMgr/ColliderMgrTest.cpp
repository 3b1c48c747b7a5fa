// The collision manager's groups and checks as the script commands register them, and its save form.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/89.Misc/Helper_xml.h"
#include "CollisionHost.h"

namespace zav {
namespace {

using Testing::CollisionHost;
using Type = CColliderMgr::CollisionType;

// Returns the command texts in the order the manager holds its checks. Comparing this list shows
// in one step which checks were kept, dropped or moved to the end.
std::vector<std::wstring> Commands(CColliderMgr& mgr)
{
    std::vector<std::wstring> commands;
    for (const auto& check : mgr.GetCollisionChecks())
        commands.push_back(check.command);
    return commands;
}

TEST(ColliderMgr, GroupsAndChecksAreRegisteredReplacedAndRemovedAsTheCommandsAsk)
{
    CollisionHost host;
    CColliderMgr& mgr = host.mgr();
    // Asking for an id is also what registers a group: an unknown name gets the next number,
    // starting at 1, and a known name gets its old number back. The order of these calls therefore
    // fixes the ids used further down.
    EXPECT_EQ(mgr.GetCollisionGroupID(L"a"), 1);
    EXPECT_EQ(mgr.GetCollisionGroupID(L"b"), 2);
    EXPECT_EQ(mgr.GetCollisionGroupID(L"a"), 1);
    EXPECT_EQ(mgr.GetCollisionGroupName(2), L"b");
    EXPECT_EQ(CColliderMgr::GetCollisionTypeString(Type::collision_exit), L"colliision_exit");

    struct Bad {
        const wchar_t* lhs;
        const wchar_t* rhs;
        const wchar_t* command;
    };
    // The first row names one group on both sides. Both calls refuse each row and each logs once,
    // which gives the count of 2; the log is cleared per row so that the counts do not add up.
    for (const Bad& bad : {Bad{L"c", L"c", L"x"}, Bad{L"", L"c", L"x"}, Bad{L"c", L"", L"x"}, Bad{L"c", L"d", L""}}) {
        SCOPED_TRACE(std::wstring(bad.lhs) + L"|" + bad.rhs + L"|" + bad.command);
        host.ClearLog();
        EXPECT_FALSE(mgr.AddCollisionCheck(bad.lhs, bad.rhs, Type::collision_start, bad.command, L""));
        EXPECT_FALSE(mgr.AddFaceCollisionCheck(bad.lhs, bad.rhs, bad.command, L"", {1}));
        EXPECT_EQ(host.LogCount("invalid parameters"), 2);
    }
    // No refused call registered a group.
    EXPECT_EQ(mgr.GetCollisionGroupID(L"c"), 3);
    EXPECT_TRUE(mgr.GetCollisionChecks().empty());

    // A check is identified by its ordered group pair, its type and, for face checks, its set of
    // directions. "second" therefore replaces "first", and {1, 3} replaces {3, 1}, while
    // "swapped", "cont" and "left" stand beside them.
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"first", L""));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"b", L"a", Type::collision_start, L"swapped", L""));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_continue, L"cont", L""));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"a", L"b", Type::collision_start, L"second", L""));
    ASSERT_TRUE(mgr.AddFaceCollisionCheck(L"a", L"b", L"up-left", L"", {3, 1}));
    ASSERT_TRUE(mgr.AddFaceCollisionCheck(L"a", L"b", L"left", L"", {1}));
    ASSERT_TRUE(mgr.AddFaceCollisionCheck(L"a", L"b", L"left-up", L"", {1, 3}));
    ASSERT_TRUE(mgr.AddCollisionCheck(L"c", L"d", Type::collision_exit, L"\"say \\\"hi\\\"\"", L""));
    // A replacement goes to the end instead of taking the old place: "first" stood at the front,
    // but "second" comes after "cont". The last command was registered with outer quotes and
    // escaped inner ones, and is held as plain text.
    EXPECT_EQ(Commands(mgr),
              (std::vector<std::wstring>{L"swapped", L"cont", L"second", L"left", L"left-up", L"say \"hi\""}));
    const auto& checks = mgr.GetCollisionChecks();
    EXPECT_EQ(checks[2].obj_lhs_group_id, 1);
    EXPECT_EQ(checks[2].obj_rhs_group_id, 2);
    EXPECT_EQ(checks[4].type, Type::face_collision);
    EXPECT_EQ(checks[4].restrict_to_directions, (std::unordered_set<int32_t>{1, 3}));
    // Both checks were registered with the same screen space argument, so they must end up under
    // one stored name, and that name must not be blank.
    EXPECT_EQ(checks[0].screenspace_name, checks[5].screenspace_name);
    EXPECT_FALSE(checks[0].screenspace_name.empty());

    // This frame's contacts: B0 (b) before A (a), A before B (b), and A with C (c).
    host.Rect(L"B0", L"b", 0, 0, 10, 10);
    host.Rect(L"A", L"a", 5, 0, 10, 10);
    host.Rect(L"B", L"b", 10, 0, 10, 10);
    host.Rect(L"C", L"c", 5, 5, 10, 10);
    host.Frame();
    // Four rectangles that all touch make six pairs. B0 and B share group b, which leaves five.
    // Contacts are recorded for groups without a check between them too, such as a and c.
    ASSERT_EQ(mgr.get_collided_pairs_cur_frame().size(), 5u);
    const size_t states = mgr.GetCollisionStates().size();
    // Checks are removed only in the order given, so the b-a check "swapped" stays. Contacts
    // between the two groups go in either order, both B0 with A and A with B. The states are left
    // alone.
    mgr.RemoveCollisionChecks(L"a", L"b");
    EXPECT_EQ(Commands(mgr), (std::vector<std::wstring>{L"swapped", L"say \"hi\""}));
    std::set<std::pair<std::wstring, std::wstring>> left;
    for (const auto& pair : mgr.get_collided_pairs_cur_frame())
        left.insert({pair.lhs_name, pair.rhs_name});
    EXPECT_EQ(left, (std::set<std::pair<std::wstring, std::wstring>>{{L"B0", L"C"}, {L"A", L"C"}, {L"B", L"C"}}));
    EXPECT_EQ(mgr.GetCollisionStates().size(), states);

    // Clearing the checks also drops states and contacts but keeps the group names, so "b" is
    // still 2.
    mgr.ClearCollisionChecks();
    EXPECT_TRUE(mgr.GetCollisionChecks().empty());
    EXPECT_TRUE(mgr.GetCollisionStates().empty());
    EXPECT_TRUE(mgr.get_collided_pairs_cur_frame().empty());
    EXPECT_EQ(mgr.GetCollisionGroupID(L"b"), 2);

    ASSERT_TRUE(mgr.AddCollisionCheck(L"c", L"d", Type::collision_start, L"kept", L""));
    // Only the names are forgotten and the numbering starts again at 1. Checks and colliders keep
    // the numbers they hold, so the old 3 of "c" survives in both and could later coincide with a
    // newly registered group.
    mgr.ClearGroups();
    EXPECT_EQ(mgr.GetCollisionGroupID(L"new"), 1);
    EXPECT_EQ(mgr.GetCollisionChecks().front().obj_lhs_group_id, 3);
    EXPECT_EQ(CollisionHost::GroupOf(L"C"), 3);

    host.ClearLog();
    // Ids start at 1, so 0 never belongs to a group. The lookup logs the id and the name of the
    // method that was asked.
    EXPECT_EQ(mgr.GetCollisionGroupName(0), L"");
    const std::string log = host.Log();
    EXPECT_NE(log.find("collision id: 0 does not exist.\n("), std::string::npos) << log;
    EXPECT_NE(log.find(":GetCollisionGroupName)"), std::string::npos) << log;
}


// A document with "CColliderMgr" holding the given children.
pugi::xml_document Saved(const char* children)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string((std::string("<root><CColliderMgr>") + children + "</CColliderMgr></root>").c_str()));
    return doc;
}

TEST(ColliderMgr, SavesReadBackAndDamagedElementsEndTheLoad)
{
    CollisionHost host;
    {
        CColliderMgr empty;
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        ASSERT_TRUE(empty.SaveToData(root));
        // A manager with nothing to save still writes its element, and an element without children
        // loads as a valid empty manager. Only a null node, as below, makes the load fail.
        EXPECT_TRUE(root.child("CColliderMgr"));
        EXPECT_FALSE(root.child("CColliderMgr").first_child());
        CColliderMgr loaded;
        ASSERT_TRUE(loaded.CreateFromData(root));
        EXPECT_TRUE(loaded.GetCollisionChecks().empty());
        EXPECT_TRUE(loaded.GetCollisionStates().empty());
        EXPECT_EQ(loaded.GetCollisionGroupID(L"x"), 1);
        CColliderMgr none;
        EXPECT_FALSE(none.CreateFromData(doc.child("nothing")));
    }
    {
        CColliderMgr mgr;
        ASSERT_TRUE(mgr.AddFaceCollisionCheck(L"a", L"b", L"bump {}", L"cond", {1, 4}));
        ASSERT_TRUE(mgr.AddCollisionCheck(L"b", L"a", Type::collision_exit, L"bye", L""));
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        ASSERT_TRUE(mgr.SaveToData(root));
        std::set<std::string> names;
        // Each direction is saved as an element name with an underscore in front, because an XML
        // name cannot begin with a digit. A set is compared because the directions have no fixed
        // order.
        for (const pugi::xml_node& d : root.child("CColliderMgr").child("CollisionCheck").child("restrict_to_directions").children())
            names.insert(d.name());
        EXPECT_EQ(names, (std::set<std::string>{"_1", "_4"}));
        CColliderMgr loaded;
        ASSERT_TRUE(loaded.CreateFromData(root));
        EXPECT_EQ(loaded.GetCollisionChecks(), mgr.GetCollisionChecks());
        EXPECT_EQ(loaded.GetCollisionGroupID(L"b"), 2);
        EXPECT_EQ(loaded.GetCollisionGroupName(1), L"a");
    }

    struct Directions {
        const char* name;
        bool loads;
    };
    // The rows fit a reader that skips one leading character, whatever it is, and takes the whole
    // number after it: "_2.7" and "x2" both give 2. With no digits there, the load fails and the
    // check is not added.
    for (const Directions& row : {Directions{"_2.7", true}, Directions{"x2", true}, Directions{"_", false},
                                  Directions{"_ab", false}}) {
        SCOPED_TRACE(row.name);
        const pugi::xml_document doc = Saved((std::string("<CollisionCheck type=\"3\"><restrict_to_directions><") +
                                              row.name + "/></restrict_to_directions></CollisionCheck>")
                                                 .c_str());
        CColliderMgr loaded;
        EXPECT_EQ(loaded.CreateFromData(doc.child("root")), row.loads);
        if (row.loads) {
            ASSERT_EQ(loaded.GetCollisionChecks().size(), 1u);
            EXPECT_EQ(loaded.GetCollisionChecks()[0].restrict_to_directions, (std::unordered_set<int32_t>{2}));
        } else {
            EXPECT_TRUE(loaded.GetCollisionChecks().empty());
        }
    }

    {
        // One name with two ids stays usable both ways: the name gives the first id, 4, while 7
        // still finds the name. The state's group id attributes hold object names, which become
        // the keys of the nested map; the numeric ids are absent here and read as 0.
        const pugi::xml_document doc = Saved(
            "<collidergroup2id group_name=\"g\" id=\"4\"/><collidergroup2id group_name=\"g\" id=\"7\"/>"
            "<CollisionState lhs_group_id=\"A\" rhs_group_id=\"B\" result=\"3\" result_previous=\"1\" "
            "objects_and_check_screenspace=\"s\"/>");
        CColliderMgr loaded;
        ASSERT_TRUE(loaded.CreateFromData(doc.child("root")));
        EXPECT_EQ(loaded.GetCollisionGroupID(L"g"), 4);
        EXPECT_EQ(loaded.GetCollisionGroupName(7), L"g");
        const CColliderMgr::CollisionState& state = loaded.GetCollisionStates().at(L"A").at(L"B");
        EXPECT_EQ(state.result, CColliderMgr::CollisionResult::collision_continue);
        EXPECT_EQ(state.result_previous, CColliderMgr::CollisionResult::collision_start);
        EXPECT_EQ(state.lhs_gid, 0);
        EXPECT_EQ(state.rhs_gid, 0);
        EXPECT_EQ(state.objects_and_check_screenspace, L"s");
    }
    {
        // A failed load does not roll back. The check read before the unknown element stays, so a
        // caller that gets false may hold a partly filled manager.
        const pugi::xml_document doc =
            Saved("<CollisionCheck obj_lhs_group_id=\"1\" obj_rhs_group_id=\"2\" command=\"go\"/><stray/>");
        CColliderMgr loaded;
        EXPECT_FALSE(loaded.CreateFromData(doc.child("root")));
        ASSERT_EQ(loaded.GetCollisionChecks().size(), 1u);
        EXPECT_EQ(loaded.GetCollisionChecks()[0].command, L"go");
    }
}

}  // namespace
}  // namespace zav
