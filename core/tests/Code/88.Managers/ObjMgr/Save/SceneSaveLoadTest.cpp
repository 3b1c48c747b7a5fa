/*
 * Checks that a scene's object tree can be written to XML and rebuilt from it. The save tests
 * build a tree of probes under the root, call SaveToData and compare the text with strings nested
 * by Obj, after Outline has emptied the components. The load tests feed a saved or handwritten
 * document to CreateFromData and look at the root's children, the run states of the old objects
 * and the reports made. Captures are opened after the scene is set up, so that they hold what the
 * calls under test report. Tests that expect probes to be rebuilt keep a ScopedProbeReader alive
 * while they load.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/81.Components/NonDestroyable.h"
#include "Code/89.Misc/Helper.h"
#include "SaveFixture.h"
#include "Support/LogCapture.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::Probe;
using Testing::SceneFixture;
using Testing::ScopedProbeReader;
using Testing::XmlText;

// The node's XML with every "components" element emptied: the object element has tests of its own.
std::string Outline(const pugi::xml_node& node)
{
    // A pugi node is a handle, so emptying elements through the const parameter would change the
    // caller's document. The copy takes the changes instead.
    pugi::xml_document copy;
    copy.append_copy(node);
    // A lambda has no name to call itself by, so it is held in a std::function that it captures by
    // reference.
    std::function<void(pugi::xml_node)> strip = [&strip](pugi::xml_node element) {
        if (std::string(element.name()) == "components") {
            // Taking the first child until none is left avoids stepping on from a node that has
            // just been removed.
            while (element.first_child())
                element.remove_child(element.first_child());
            return;
        }
        for (pugi::xml_node child : element.children())
            strip(child);
    };
    strip(copy);
    return XmlText(copy.first_child());
}

// "<obj name=… nType=…>" with its empty parts, then the children text.
std::string Obj(const std::string& name, int type, const std::string& children = "")
{
    // Obj("a2", 5, Obj("a2x", 6)) puts the whole a2x element between the children tags of a2. a2x
    // itself has no children text and gets the self-closed form, which the exact text comparison
    // needs.
    return "<obj name=\"" + name + "\" nType=\"" + std::to_string(type) + "\"><obj_properties/><components/>" +
           (children.empty() ? "<children/>" : "<children>" + children + "</children>") + "</obj>";
}

// A null entry gets a text of its own, so a hole in the list shows up as a mismatch and not as a
// crash.
std::vector<std::wstring> Names(const std::vector<std::shared_ptr<NObj>>& objects)
{
    std::vector<std::wstring> names;
    for (const auto& obj : objects)
        names.push_back(obj ? obj->getName() : L"<null>");
    return names;
}

// A probe whose own save fails after it has written part of its element.
class FailingProbe : public Probe {
public:
    using Probe::Probe;
    // The base class has already filled obj_node when false is returned, so the manager has a
    // half-written element to take out again.
    bool SaveObjToData(pugi::xml_node obj_node) override
    {
        Probe::SaveObjToData(obj_node);
        return false;
    }
};

TEST(SceneSave, WritesRunningSaveableObjectsNestedByChildren)
{
    SceneFixture scene;
    // The pattern fits the names tmp, tmpKept and tmpChild. Directly under the root it holds back
    // tmp alone, because tmpKept gets a CNonDestroyable below and is saved in spite of its name.
    scene.sysVars().noSaveRange.setCurVal(L"tmp.*");
    auto a = scene.Add(L"a");
    auto tmp = scene.Add(L"tmp");
    auto tmpKept = scene.Add(L"tmpKept");
    auto z = scene.Add(L"z");
    ASSERT_TRUE(a && tmp && tmpKept && z);
    auto a1 = std::make_shared<Probe>(L"a1");
    auto a1x = std::make_shared<Probe>(L"a1x");
    auto a2 = std::make_shared<Probe>(L"a2");
    auto a2x = std::make_shared<Probe>(L"a2x", NType::bg);
    auto tmpChild = std::make_shared<Probe>(L"tmpChild");
    auto k = std::make_shared<Probe>(L"k");
    ASSERT_TRUE(SceneFixture::Attach(*a, a1) && SceneFixture::Attach(*a1, a1x) && SceneFixture::Attach(*a, a2) &&
                SceneFixture::Attach(*a2, a2x) && SceneFixture::Attach(*tmp, tmpChild) &&
                SceneFixture::Attach(*tmpKept, k));
    tmpKept->GetState(NStateGetMethod::PUSH).AddComponent<CNonDestroyable>();
    // Ends a1 when a1x already hangs below it. The expected text has neither, so a1x must not move
    // up into the children of a.
    a1->Destroy();

    pugi::xml_document doc;
    ReportCapture capture;
    EXPECT_TRUE(scene.mgr().SaveToData(doc.append_child("save")));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    // Siblings stand in the order in which they were added. The 5 is the probes' default kind, cg;
    // only a2x was made as bg and gives a 6.
    const std::string expected =
        "<Entities>" +
        Obj("vn_root", 2, Obj("a", 5, Obj("a2", 5, Obj("a2x", 6))) + Obj("tmpKept", 5, Obj("k", 5)) + Obj("z", 5)) +
        "</Entities>";
    EXPECT_EQ(Outline(doc.child("save").child("Entities")), expected);
}

TEST(SceneSave, AnObjectWhoseSaveFailsIsLeftOutAndTheSaveReportsIt)
{
    SceneFixture scene;
    auto a = scene.Add(L"a");
    auto bad = scene.Add<FailingProbe>(L"bad");
    auto z = scene.Add(L"z");
    ASSERT_TRUE(a && bad && z);
    // c has nothing wrong with it, but it goes with its parent: the expected text names neither
    // bad nor c.
    ASSERT_TRUE(SceneFixture::Attach(*bad, std::make_shared<Probe>(L"c")));

    pugi::xml_document doc;
    // The result is false although a and z are both written: one failed object does not stop the
    // siblings after it.
    EXPECT_FALSE(scene.mgr().SaveToData(doc.append_child("save")));
    EXPECT_EQ(Outline(doc.child("save").child("Entities")),
              "<Entities>" + Obj("vn_root", 2, Obj("a", 5) + Obj("z", 5)) + "</Entities>");

    pugi::xml_document alone;
    EXPECT_FALSE(scene.mgr().SaveObjToDataDFS(*bad, alone.append_child("children")));
    // The first first_child is the children element appended above. It has to be empty, although
    // the failing probe had written into what it was given.
    EXPECT_FALSE(alone.first_child().first_child());
}

TEST(SceneSave, AnEmptyParentFailsItsCheck)
{
    SceneFixture scene;
    ReportCapture capture;
    // A default xml_node refers to nothing. Each of the two entry points must report that once,
    // hence the count of 2.
    EXPECT_FALSE(scene.mgr().SaveToData(pugi::xml_node()));
    EXPECT_FALSE(scene.mgr().SaveObjToDataDFS(scene.root(), pugi::xml_node()));
    EXPECT_EQ(capture.Count("FAILED CHECK: parent_node"), 2) << capture.Text();
}

TEST(SceneLoad, RebuildsTheTreeInDocumentOrderAndKeepsTheSystemObjects)
{
    SceneFixture scene;
    ScopedProbeReader readers;
    scene.AddSystemObjects();
    // z is added before a, so a load that sorted the objects by name would fail the order check
    // below.
    auto z = scene.Add(L"z", NType::bg);
    auto a = scene.Add(L"a");
    ASSERT_TRUE(z && a);
    ASSERT_TRUE(SceneFixture::Attach(*a, std::make_shared<Probe>(L"m")));
    pugi::xml_document doc;
    ASSERT_TRUE(scene.mgr().SaveToData(doc.append_child("save")));
    // Added after the save, so the document does not know it. The load has to end it just like the
    // saved objects.
    auto extra = scene.Add(L"extra");
    ASSERT_TRUE(extra);

    Entities& entities = scene.entities();
    // Shared pointers taken before the load. Comparing them afterwards proves that the very same
    // objects still fill the four slots, not new ones like them.
    const std::vector<std::shared_ptr<NObj>> system = {entities.pRoot, entities.GetCameraObj(),
                                                       entities.GetBacklogObj(), entities.GetMouseCursorObj()};
    ReportCapture capture;
    EXPECT_TRUE(scene.mgr().CreateFromData(doc.child("save")));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();

    EXPECT_EQ(system, (std::vector<std::shared_ptr<NObj>>{entities.pRoot, entities.GetCameraObj(),
                                                          entities.GetBacklogObj(), entities.GetMouseCursorObj()}));
    for (const auto& obj : system)
        EXPECT_EQ(obj->GetRunState(), NRunState::running) << NHelper::ws2s(obj->getName());
    for (const auto& old : std::vector<std::shared_ptr<NObj>>{z, a, extra})
        EXPECT_EQ(old->GetRunState(), NRunState::terminated) << NHelper::ws2s(old->getName());

    const auto& children = scene.root().GetState().GetComponent<CNode>().GetChildren();
    // Fatal on a mismatch, because the lines below index children[0] and children[1].
    ASSERT_EQ(Names(children), (std::vector<std::wstring>{L"z", L"a"}));
    // Same name, different object: the load builds a new z and ends the old one.
    EXPECT_NE(children[0], z);
    EXPECT_EQ(children[0]->getNType(), NType::bg);
    const auto& grandchildren = children[1]->GetAbstractState().GetComponent<CNode>().GetChildren();
    ASSERT_EQ(Names(grandchildren), std::vector<std::wstring>{L"m"});
    // The parent must be the rebuilt a. The old a has the same name, so only the address tells
    // them apart.
    EXPECT_EQ(grandchildren[0]->GetAbstractState().GetComponent<CNode>().GetParent(), children[1].get());

    // Saving the restored scene gives the same document.
    pugi::xml_document again;
    ASSERT_TRUE(scene.mgr().SaveToData(again.append_child("save")));
    EXPECT_EQ(XmlText(again.first_child()), XmlText(doc.first_child()));
}

TEST(SceneLoad, AnObjectThatCannotBeRebuiltIsSkippedWithItsSubtree)
{
    struct Row {
        const char* tag;         // the unloadable element's name
        const char* attributes;  // and its attributes; it holds a child that must not load either
        const char* report;      // in the one error (data), or the failed check (the reader's own)
        bool check = false;
    };
    const Row rows[] = {
        {"obj", "name=\"f\" nType=\"8\"", "the saved object 'f' is of a kind (face) that cannot be loaded; it is left out"},
        {"obj", "name=\"b\" nType=\"38\"",
         "the saved object 'b' is of a kind (sysBacklog) that cannot be loaded; it is left out"},
        {"obj", "name=\"r\" nType=\"2\"", "the saved object 'r' is of a kind (root) that cannot be loaded; it is left out"},
        // Allowed, but no class has registered for it.
        {"obj", "name=\"m\" nType=\"7\"", "the saved object 'm' is of a kind (model) that cannot be loaded; it is left out"},
        // 261 would wrap round to cg in a byte.
        {"obj", "name=\"w\" nType=\"261\"",
         "the saved object 'w' is of a kind (undefined) that cannot be loaded; it is left out"},
        {"obj", "nType=\"5\"", "the saved object '' has no name; it is left out"},
        // The class's reader refuses an element not named "obj" and reports it itself.
        {"object", "name=\"x\" nType=\"5\"", "INFO: probe not restored", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        SceneFixture scene;
        ScopedProbeReader readers;
        const std::string tag = row.tag;
        // The bad element stands before next and holds under. The load must pass over the element
        // and what is in it, then still go on to next.
        const std::string text = "<save><Entities><obj name=\"vn_root\" nType=\"2\"><children><" + tag + " " +
                                 row.attributes + "><children><obj name=\"under\" nType=\"5\"/></children></" +
                                 tag + "><obj name=\"next\" nType=\"5\"/></children></obj></Entities></save>";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str()));

        ReportCapture capture;
        Testing::LogCapture log;
        // False means that something was left out, not that nothing was loaded: next is in the
        // tree afterwards.
        EXPECT_FALSE(scene.mgr().CreateFromData(doc.child("save")));
        if (row.check) {
            EXPECT_EQ(capture.Count(row.report), 1) << capture.Text();
        } else {
            // What a save holds is no fault of the engine's: one error, no failed check.
            EXPECT_EQ(log.Count(row.report), 1) << log.Text();
            EXPECT_EQ(Testing::LocatedErrors(log.Text()), 1u) << log.Text();
            EXPECT_EQ(capture.Count("FAILED CHECK"), 0) << capture.Text();
        }
        // This also rules out that under was hung on the root in place of its lost parent.
        EXPECT_EQ(Names(scene.root().GetState().GetComponent<CNode>().GetChildren()),
                  std::vector<std::wstring>{L"next"});
    }
}

TEST(SceneLoad, OnlySceneObjectKindsTakeAReader)
{
    // The root stays, the save game restores the camera, backlog and cursor itself, and the others
    // never stand in a scene tree.
    const std::set<int> refused = {0, 1, 2, 3, 8, 35, 37, 38, 41, 43, 44, 45};
    ReportCapture capture;
    // Of the 46 values, Register must refuse the 12 listed and leave Find empty for them; the
    // other 34 must be accepted.
    for (int value = 0; value <= 45; ++value) {
        const auto type = static_cast<NType>(value);
        SCOPED_TRACE(value);
        EXPECT_EQ(CObjTypeRegistry::IsLoadableType(type), !refused.contains(value));
        EXPECT_EQ(CObjTypeRegistry::Register(type, Testing::ReadProbe), !refused.contains(value));
        EXPECT_EQ(CObjTypeRegistry::Find(type) != nullptr, !refused.contains(value));
        // Takes the reader out again before the next value is tried. On a refused kind this must
        // report nothing, or the count of checks below would be too high.
        CObjTypeRegistry::Unregister(type);
        EXPECT_EQ(CObjTypeRegistry::Find(type), nullptr);
    }
    EXPECT_FALSE(CObjTypeRegistry::IsLoadableType(static_cast<NType>(46)));
    // One failed check for each refused Register, 12 in all. Asking IsLoadableType or Find, even
    // about 46, adds none.
    EXPECT_EQ(capture.Checks(), static_cast<long>(refused.size()));
}

TEST(SceneLoad, WithoutEntitiesNothingChanges)
{
    SceneFixture scene;
    ScopedProbeReader readers;
    auto a = scene.Add(L"a");
    ASSERT_TRUE(a);
    pugi::xml_document doc;
    // The obj stands directly under save with no Entities element around it, so the load has
    // nowhere to start.
    ASSERT_TRUE(doc.load_string("<save><obj name=\"b\" nType=\"5\"/></save>"));

    ReportCapture capture;
    EXPECT_FALSE(scene.mgr().CreateFromData(doc.child("save")));
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(capture.Count("FAILED CHECK: node \n"), 1) << capture.Text();
    // Comparing pointers shows that a itself is still there: a load that fails this way must not
    // have begun to clear the old scene.
    EXPECT_EQ(scene.RootChildren(), std::vector<NObj*>{a.get()});
    EXPECT_EQ(a->GetRunState(), NRunState::running);
}

// The old scene's destroy commands would run on top of the restored one.
TEST(SceneLoad, OldObjectsDestroyCommandsNeverRun)
{
    for (const bool gameplay : {false, true}) {
        SCOPED_TRACE(gameplay ? "gameplay" : "editing");
        SceneFixture scene;
        ScopedProbeReader readers;
        scene.lines.SetLine(2);
        if (gameplay)
            scene.lines.SetGameplayMode(true, 40);
        auto old = scene.Add(L"old");
        ASSERT_TRUE(old);
        old->Node(NStateGetMethod::PUSH)._on_destroy = L"log bye";
        auto oldChild = std::make_shared<Probe>(L"oldChild");
        ASSERT_TRUE(SceneFixture::Attach(*old, oldChild));
        // The child gets a command too, because ending the old tree must silence every level and
        // not just the objects under the root.
        oldChild->Node(NStateGetMethod::PUSH)._on_destroy = L"log child";

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string("<save><Entities><obj name=\"vn_root\" nType=\"2\"><children>"
                                    "<obj name=\"new\" nType=\"5\"><components><CNode _on_destroy=\"log new\"/>"
                                    "</components></obj></children></obj></Entities></save>"));
        ASSERT_TRUE(scene.mgr().CreateFromData(doc.child("save")));
        // Several frames pass, so that a command put off to a later update or to the removal of
        // dead objects would show up as well.
        for (int frame = 0; frame < 3; ++frame) {
            scene.mgr().Update(0);
            scene.mgr().RemoveDead();
        }
        EXPECT_TRUE(scene.destroyLines.Take().empty());
        EXPECT_TRUE(is_terminated_state(old->GetRunState()));

        // A restored object ended in play still runs its own command, once.
        const auto children = scene.root().GetState().GetComponent<CNode>().GetChildren();
        ASSERT_EQ(Names(children), std::vector<std::wstring>{L"new"});
        children[0]->Destroy();
        // The second call meets an object that is already ended and must not hand over its command
        // again.
        children[0]->Destroy();
        const auto lines = scene.destroyLines.Take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].line, L"log new");
    }
}

}  // namespace
}  // namespace zav
