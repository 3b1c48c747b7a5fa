// Empty objects in saves: a group comes back whole, and what a bare or missing element gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "../../88.Managers/ObjMgr/Save/SaveFixture.h"
#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Transform.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::SceneFixture;

// The empty-object reader, as the core registers it, for one test.
class ScopedEmptyReader {
public:
    ScopedEmptyReader()
    {
        // The reader's result is widened to the base pointer because the registry deals in NObj,
        // whatever the concrete type.
        CObjTypeRegistry::Register(NType::empty, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NEmpty::CreateFromData(node));
        });
    }
    // The registry is reached through static calls, not through the scene, so the destructor has
    // to take the entry out again.
    ~ScopedEmptyReader() { CObjTypeRegistry::Unregister(NType::empty); }
    // A copy would unregister the reader in its own destructor while the first object was still in
    // scope.
    ScopedEmptyReader(const ScopedEmptyReader&) = delete;
    ScopedEmptyReader& operator=(const ScopedEmptyReader&) = delete;
};

TEST(NEmpty, ASavedGroupComesBackWithItsNamePlaceColourAndChildren)
{
    SceneFixture scene;
    ScopedEmptyReader emptyReader;
    Testing::ScopedProbeReader probeReader({NType::cg});
    // Four different values show up swapped channels, and each is an exact binary fraction, so the
    // colour can be compared for equality after its trip through the save.
    const CoreMath::Colour colour(0.25f, 0.5f, 0.75f, 0.0f);
    {
        // The block drops the test's own reference before saving; from then on the test reaches
        // the group only through the scene.
        const auto group = NEmpty::Create(L"group");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getNType(), NType::empty);
        sEmpty& record = group->GetState(NStateGetMethod::PUSH);
        record.GetComponent<CTransform>().SetXYR(10, 20, 5);
        record.GetComponent<CColour>().SetRaw(colour);
        ASSERT_TRUE(SceneFixture::Attach(*group, std::make_shared<Testing::Probe>(L"kid")));
        ASSERT_TRUE(scene.mgr().AddToEntities(group));
    }

    pugi::xml_document doc;
    ASSERT_TRUE(scene.mgr().SaveToData(doc.append_child("save")));
    // The search covers the whole tree, so the test does not depend on how deep the save nests its
    // objects. A node without a name attribute yields an empty string, which strcmp can take.
    const pugi::xml_node element = doc.find_node(
        [](const pugi::xml_node& node) { return std::strcmp(node.attribute("name").value(), "group") == 0; });
    ASSERT_TRUE(element);
    EXPECT_FALSE(element.child("properties")) << Testing::XmlText(element);

    // Started after the save, so only checks that fail during the load are counted.
    ReportCapture capture;
    // Nothing empties the scene first, so finding exactly one top-level object afterwards also
    // shows that loading replaces the old group instead of adding a second one.
    ASSERT_TRUE(scene.mgr().CreateFromData(doc.child("save")));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    const std::vector<NObj*> top = scene.RootChildren();
    ASSERT_EQ(top.size(), 1u);
    auto* group = dynamic_cast<NEmpty*>(top[0]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), L"group");
    EXPECT_EQ(group->GetState().GetComponent<CTransform>().getZavPositionTLXYR(), CoreMath::Vector3f(10, 20, 5));
    EXPECT_EQ(group->GetState().GetComponent<CColour>().GetRawVal(), colour);
    const auto& children = group->GetState().GetComponent<CNode>().GetChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getName(), L"kid");
}

TEST(NEmpty, AnElementWithoutANameGivesANamelessObjectAndNoElementNone)
{
    SceneFixture scene;
    pugi::xml_document doc;
    pugi::xml_node bare = doc.append_child("obj");
    bare.append_attribute("nType") = 4;
    // Both sections are present but empty, which leaves the defaults to fill in everything, the
    // name included.
    bare.append_child("obj_properties");
    bare.append_child("components");

    ReportCapture capture;
    // Called directly rather than through the registry, so this test needs no registered reader.
    const auto nameless = NEmpty::CreateFromData(bare);
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->getName(), L"");
    EXPECT_EQ(nameless->getNType(), NType::empty);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();

    // A default-constructed xml_node is a null handle. It gives a null object and one reported
    // check; the count of zero just above shows that the report comes from this call.
    EXPECT_FALSE(NEmpty::CreateFromData(pugi::xml_node()));
    EXPECT_EQ(capture.Count("FAILED CHECK: obj_node"), 1) << capture.Text();
}

}  // namespace
}  // namespace zav
