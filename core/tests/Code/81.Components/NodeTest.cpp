/*
 * Tests the node component that links objects into a tree, keeps that tree per script line and
 * saves its destroy command as XML. Changes go through a pushed state, so setting the line tracker
 * back to an earlier line brings back the child lists and parent links of that line. Children are
 * held by shared pointer in the parent's node, while the child's node holds a plain pointer to its
 * parent. The helpers below wrap state access, adding a child and listing children, so that the
 * tests can compare object addresses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Node.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LineTrackFixture;

// Adds nothing to the abstract state, so the objects here carry only what the base classes give
// them.
class sPlain : public NState_Abstract {};

class Obj : public StateObj<sPlain> {
public:
    explicit Obj(const std::wstring& name) : StateObj<sPlain>(NType::empty, name) {}
};

// The default GET is for looking. Tests pass PUSH before a change, so that it is recorded for the
// current line and can be undone by going back.
CNode& NodeOf(NObj& obj, NStateGetMethod method = NStateGetMethod::GET)
{
    return obj.GetAbstractState(method).GetComponent<CNode>();
}

// Pushes the parent's state only; AddChild itself updates the child's node and, on a move, the
// former parent's.
bool Adopt(NObj& parent, const std::shared_ptr<NObj>& child)
{
    return NodeOf(parent, NStateGetMethod::PUSH).AddChild(child);
}

// Returns plain pointers for comparison by identity and order. They do not keep the children
// alive, so the caller's shared pointers must.
std::vector<NObj*> ChildrenOf(NObj& obj)
{
    std::vector<NObj*> children;
    for (const auto& child : NodeOf(obj).GetChildren())
        children.push_back(child.get());
    return children;
}

TEST(CNodeAddChild, AddingTwiceKeepsOneEntryAndLinksTheParent)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    Obj parent(L"p");
    auto child = std::make_shared<Obj>(L"c");

    EXPECT_TRUE(Adopt(parent, child));
    // The second call still reports success, because the child is already where it was asked to
    // be, but the list must not grow.
    EXPECT_TRUE(Adopt(parent, child));
    EXPECT_EQ(ChildrenOf(parent), std::vector<NObj*>{child.get()});
    EXPECT_EQ(NodeOf(*child).GetParent(), &parent);
}

TEST(CNodeAddChild, MoveBetweenParentsIsUndoneByARevert)
{
    LineTrackFixture lines;
    lines.SetLine(10);
    Obj a(L"a");
    Obj b(L"b");
    auto child = std::make_shared<Obj>(L"c");
    auto sibling = std::make_shared<Obj>(L"s");
    ASSERT_TRUE(Adopt(a, child));
    ASSERT_TRUE(Adopt(a, sibling));

    lines.SetLine(20);
    // One call changes three nodes: a loses the child, b gains it and the child's parent link
    // turns to b.
    ASSERT_TRUE(Adopt(b, child));
    EXPECT_EQ(ChildrenOf(a), std::vector<NObj*>{sibling.get()});
    EXPECT_EQ(ChildrenOf(b), std::vector<NObj*>{child.get()});
    EXPECT_EQ(NodeOf(*child).GetParent(), &b);

    lines.SetLine(15);
    EXPECT_EQ(ChildrenOf(a), (std::vector<NObj*>{child.get(), sibling.get()}));
    EXPECT_TRUE(ChildrenOf(b).empty());
    EXPECT_EQ(NodeOf(*child).GetParent(), &a);
}

// The records of successive lines share their child lists; each line's list comes back as it was.
TEST(CNodeAddChild, EachLinesChildrenComeBackWhenTheScriptMovesBack)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    Obj parent(L"p");
    std::vector<std::shared_ptr<Obj>> kids;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e"})
        kids.push_back(std::make_shared<Obj>(name));
    ASSERT_TRUE(Adopt(parent, kids[0]));
    ASSERT_TRUE(Adopt(parent, kids[1]));
    lines.SetLine(2);
    ASSERT_TRUE(Adopt(parent, kids[2]));
    lines.SetLine(3);
    ASSERT_TRUE(NodeOf(parent, NStateGetMethod::PUSH).remove_children_if(
        [&](const std::shared_ptr<NObj>& child) { return child == kids[1]; }));
    lines.SetLine(4);
    ASSERT_TRUE(Adopt(parent, kids[3]));
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[2].get(), kids[3].get()}));

    lines.SetLine(3);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[2].get()}));
    lines.SetLine(2);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[1].get(), kids[2].get()}));
    lines.SetLine(1);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[1].get()}));
    // A new line 2 adds to line 1's list, without the child the old line 2 added.
    lines.SetLine(2);
    ASSERT_TRUE(Adopt(parent, kids[4]));
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[1].get(), kids[4].get()}));
    lines.SetLine(1);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[1].get()}));
}

// Refusals log one error and leave both nodes as they were.
TEST(CNodeAddChild, RefusesSelfNamesakesAndCycles)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    // root -> a -> b, and a loose object named like a.
    auto root = std::make_shared<NRoot>();
    auto a = std::make_shared<Obj>(L"a");
    auto b = std::make_shared<Obj>(L"b");
    auto namesake = std::make_shared<Obj>(L"a");
    ASSERT_TRUE(Adopt(*root, a));
    ASSERT_TRUE(Adopt(*a, b));

    struct Row {
        NObj* parent;
        std::shared_ptr<NObj> child;
        const char* error;
    };
    // The first two rows are refused by name, which covers both the object itself and another one
    // called the same. The last two would close a loop through b's ancestors: root is two levels
    // up, a is one.
    const Row rows[] = {
        {a.get(), a, "cannot make a a child of a."},
        {a.get(), namesake, "cannot make a a child of a."},
        {b.get(), root, "cannot make vn_root a child of b: it would form a cycle."},
        {b.get(), a, "cannot make a a child of b: it would form a cycle."},
    };
    for (const Row& row : rows) {
        // A new capture per row, so the count of one belongs to that row's refusal alone.
        CheckCapture capture;
        EXPECT_FALSE(Adopt(*row.parent, row.child)) << row.error;
        EXPECT_EQ(capture.Count(row.error), 1) << capture.Text();
        EXPECT_EQ(capture.Count("AddChild)"), 1) << "source-position suffix: " << capture.Text();
        // The rows share one tree, so it is checked in full after each refusal; a half-made link
        // would also spoil the rows that follow.
        EXPECT_EQ(ChildrenOf(*root), std::vector<NObj*>{a.get()});
        EXPECT_EQ(ChildrenOf(*a), std::vector<NObj*>{b.get()});
        EXPECT_TRUE(ChildrenOf(*b).empty());
        EXPECT_EQ(NodeOf(*a).GetParent(), root.get());
        EXPECT_EQ(NodeOf(*b).GetParent(), a.get());
        EXPECT_EQ(NodeOf(*root).GetParent(), nullptr);
    }
}

TEST(CNodeAddChild, NullChildIsACheck)
{
    LineTrackFixture lines;
    Obj parent(L"p");
    CheckCapture capture;
    // Null is reported as a failed check and returns false, unlike the refusals above, which log
    // an error naming both objects.
    EXPECT_FALSE(Adopt(parent, nullptr));
    EXPECT_EQ(capture.Checks(), 1);
}

TEST(CNodeParent, TerminatedObjectHasNoParent)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    Obj parent(L"p");
    auto child = std::make_shared<Obj>(L"c");
    ASSERT_TRUE(Adopt(parent, child));

    // Ended while the link is still stored (as a parent's own Destroy leaves it until the sweep).
    lines.SetLine(2);
    // Sets the run state directly and so leaves the link in place. GetParentRaw returns what is
    // stored, whereas GetParent looks at the run state first and gives null.
    child->setRunState(NRunState::terminated);
    EXPECT_EQ(NodeOf(*child).GetParentRaw(), &parent);
    EXPECT_EQ(NodeOf(*child).GetParent(), nullptr);

    // A node outside any record has no parent either.
    CNode loose;
    loose.SetParent(&parent);
    EXPECT_EQ(loose.GetParent(), nullptr);
}

TEST(CNodeRemove, RemoveChildEndsItOnceAndKeepsTheEntry)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    // Must exist before the removal, since it collects the destroy lines that ending an object
    // queues.
    NObj::DestroyLineRecorder destroyLines;
    Obj parent(L"p");
    auto child = std::make_shared<Obj>(L"c");
    ASSERT_TRUE(Adopt(parent, child));
    NodeOf(*child, NStateGetMethod::PUSH)._on_destroy = L"log bye";

    lines.SetLine(2);
    CNode& node = NodeOf(parent, NStateGetMethod::PUSH);
    // Ends the child and clears its parent link but leaves its entry in the list. The second call
    // also returns true, yet must not queue the destroy command again, hence the single line taken
    // below.
    EXPECT_TRUE(node.remove_child(child));
    EXPECT_TRUE(node.remove_child(child));
    EXPECT_EQ(child->GetRunState(), NRunState::terminated);
    EXPECT_EQ(NodeOf(*child).GetParentRaw(), nullptr);
    EXPECT_EQ(node.GetChildren().size(), 1u);
    const auto queued = destroyLines.Take();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].line, L"log bye");
}

TEST(CNodeRemove, RemoveChildrenIfKeepsTheOthersInOrder)
{
    LineTrackFixture lines;
    lines.SetLine(1);
    Obj parent(L"p");
    std::vector<std::shared_ptr<Obj>> kids;
    for (const wchar_t* name : {L"k1", L"x1", L"k2", L"x2"}) {
        kids.push_back(std::make_shared<Obj>(name));
        ASSERT_TRUE(Adopt(parent, kids.back()));
    }
    CNode& node = NodeOf(parent, NStateGetMethod::PUSH);
    const auto startsWithX = [](const std::shared_ptr<NObj>& obj) { return obj->getName()[0] == L'x'; };

    // Unlike remove_child, this ends the matching children and also takes their entries out: k1 x1
    // k2 x2 becomes k1 k2.
    EXPECT_TRUE(node.remove_children_if(startsWithX));
    EXPECT_EQ(ChildrenOf(parent), (std::vector<NObj*>{kids[0].get(), kids[2].get()}));
    EXPECT_EQ(kids[1]->GetRunState(), NRunState::terminated);
    EXPECT_EQ(kids[0]->GetRunState(), NRunState::running);
    // Returns false when nothing matched, as the x entries are already gone.
    EXPECT_FALSE(node.remove_children_if(startsWithX));

    // PopBackChild drops the entry without ending the child.
    node.PopBackChild();
    // The last entry was k2, so only k1 is left, and k2 keeps running.
    EXPECT_EQ(ChildrenOf(parent), std::vector<NObj*>{kids[0].get()});
    EXPECT_EQ(kids[2]->GetRunState(), NRunState::running);
}

TEST(CNodeData, SaveAndLoadTheDestroyCommand)
{
    struct Row {
        const wchar_t* element;
        const wchar_t* onDestroy;  // null: no attribute
        bool loads;
    };
    // A missing attribute and an empty one both load as an empty command. The last row has another
    // component's element name and must be refused, even though its attribute is valid.
    for (const Row& row : {Row{L"CNode", L"log bye", true}, Row{L"CNode", L"", true}, Row{L"CNode", nullptr, true},
                           Row{L"CLocation", L"log bye", false}}) {
        pugi::xml_document doc;
        pugi::xml_node element = NHelperXML::appendChild(doc, row.element);
        if (row.onDestroy)
            NHelperXML::appendAttribute(element, L"_on_destroy", row.onDestroy);
        CheckCapture capture;
        const std::unique_ptr<CNode> node = CNode::CreateFromData(element);
        ASSERT_EQ(node != nullptr, row.loads) << NHelper::ws2s(row.element);
        // The refusal fails one check and returns null; an absent attribute is not reported.
        EXPECT_EQ(capture.Checks(), row.loads ? 0 : 1);
        if (!node)
            continue;
        EXPECT_EQ(node->_on_destroy, row.onDestroy ? row.onDestroy : L"");
        EXPECT_TRUE(node->GetChildren().empty());
        EXPECT_EQ(node->GetParentRaw(), nullptr);

        // And back: the saved element loads the same text.
        pugi::xml_document saved;
        pugi::xml_node components = NHelperXML::appendChild(saved, L"components");
        node->SaveToData(components);
        // The saved node is the only child of components, so first_child finds it without relying
        // on its name.
        const std::unique_ptr<CNode> again = CNode::CreateFromData(components.first_child());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->_on_destroy, node->_on_destroy);
    }
}

}  // namespace
}  // namespace zav
