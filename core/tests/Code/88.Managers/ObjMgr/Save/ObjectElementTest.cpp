/*
 * Checks how an object is written to an "obj" element by SaveObjToData and restored from one by
 * NObj::InitFromData. Elements come from a saved probe or from literal text, and are loaded into a
 * second probe that already has a kind and components of its own, so the tests can tell what the
 * load replaces from what it leaves. The Mark components stand for component types in general;
 * where one is to be read back, its reader is registered for that test alone. Failed loads are
 * covered too, both by their result and by what they leave in the object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/81.Components/Location.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/89.Misc/Helper.h"
#include "SaveFixture.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::Mark;
using Testing::Probe;
using Testing::SceneFixture;
using Testing::ScopedComponentReader;
using Testing::XmlText;

// The document's single "obj" element, parsed from text.
pugi::xml_node ParseObj(pugi::xml_document& doc, const char* text)
{
    EXPECT_TRUE(doc.load_string(text)) << text;
    // The node is only a handle into doc, so the caller has to keep the document alive while using
    // it.
    return doc.first_child();
}

TEST(ObjSaveForm, WritesNameTypeEmptyPropertiesAndComponentsInInsertionOrder)
{
    SceneFixture scene;
    Probe x(L"x");
    auto& record = x.GetState(NStateGetMethod::PUSH);
    // Writes nothing, so leaves no element between the others.
    record.AddComponent<CNonDestroyable>();
    // Mark2 goes in before Mark1, so output sorted by name or number would not match the expected
    // text.
    record.AddComponent<Mark<2>>().value = 2;
    record.AddComponent<Mark<1>>().value = 1;
    record.GetComponent<CNode>()._on_destroy = L"log bye";

    pugi::xml_document doc;
    ASSERT_TRUE(x.SaveObjToData(doc.append_child("obj")));
    const auto& location = record.GetComponent<CLocation>();
    // The location's values depend on where the probe was made, so they are taken from the record
    // instead of being spelled out.
    const std::string expected =
        "<obj name=\"x\" nType=\"5\"><obj_properties/><components>"
        "<CNode _on_destroy=\"log bye\"/>"
        "<CLocation screenspace_name=\"" + NHelper::ws2s(location.screenspace_name) +
        "\" screenspace_index=\"" + std::to_string(location.screenspace_index) +
        "\" parser_unique_id=\"" + std::to_string(location.parser_unique_id) +
        "\" created_at=\"" + NHelper::ws2s(location.created_at) + "\"/>"
        "<Mark2 v=\"2\"/><Mark1 v=\"1\"/>"
        "</components></obj>";
    EXPECT_EQ(XmlText(doc.first_child()), expected);
    // The text above is built from the location itself and would match whatever value it had; this
    // pins one value on its own.
    EXPECT_EQ(location.screenspace_name, L"vn_screenspace_main");
}

TEST(ObjSaveForm, RoundTripReplacesSavedComponentsAndKeepsTheOthers)
{
    SceneFixture scene;
    // Only Mark1 gets a reader. Mark2 needs none, as it never appears in the saved element.
    ScopedComponentReader markReader(Mark<1>::ElementName(), [](const pugi::xml_node& node) {
        return std::unique_ptr<CComponent>(Mark<1>::CreateFromData(node));
    });

    Probe saved(L"x", NType::bg);
    auto& savedRecord = saved.GetState(NStateGetMethod::PUSH);
    savedRecord.GetComponent<CNode>()._on_destroy = L"log bye";
    savedRecord.GetComponent<CLocation>().created_at = L"a.txt:12";
    auto& transform = savedRecord.AddComponent<CTransform>();
    // The three numbers differ from each other, here and in the scale, so swapped axes would show.
    transform.SetXYR(10, 20, 3);
    transform.SetScale(50, 25, 100);
    savedRecord.AddComponent<Mark<1>>().value = 5;
    pugi::xml_document doc;
    ASSERT_TRUE(saved.SaveObjToData(doc.append_child("obj")));

    // Created as the class would: its own kind, and components the save does not mention.
    Probe loaded(L"x", NType::cg);
    auto& record = loaded.GetState(NStateGetMethod::PUSH);
    // The save holds 5 for Mark1, which must replace this 9, and nothing for Mark2, whose 7 must
    // survive.
    record.AddComponent<Mark<1>>().value = 9;
    record.AddComponent<Mark<2>>().value = 7;

    ReportCapture capture;
    ASSERT_TRUE(NObj::InitFromData(loaded, doc.first_child()));
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    EXPECT_EQ(loaded.getNType(), NType::bg);
    // The record was fetched before the load, so these lines also require the load to fill that
    // same record and not a new one.
    EXPECT_EQ(record.GetComponent<CNode>()._on_destroy, L"log bye");
    EXPECT_EQ(record.GetComponent<CLocation>().created_at, L"a.txt:12");
    ASSERT_TRUE(record.HasComponent<CTransform>());
    EXPECT_EQ(record.GetComponent<CTransform>().getZavPositionTLXYR(), (CoreMath::Vector3f{10, 20, 3}));
    EXPECT_EQ(record.GetComponent<CTransform>().GetScale(), (CoreMath::Vector3f{50, 25, 100}));
    EXPECT_EQ(record.GetComponent<Mark<1>>().value, 5);
    EXPECT_EQ(record.GetComponent<Mark<2>>().value, 7);
    // A replacement keeps the place of the component it replaces; a new type goes last.
    pugi::xml_document again;
    ASSERT_TRUE(loaded.SaveObjToData(again.append_child("obj")));
    std::vector<std::string> order;
    for (const pugi::xml_node& element : again.first_child().child("components").children())
        order.push_back(element.name());
    // The save lists CTransform before Mark1, but the loaded object had Mark1 already and no
    // CTransform. Mark1 therefore stays third with its new value, and CTransform is appended after
    // Mark2.
    EXPECT_EQ(order, (std::vector<std::string>{"CNode", "CLocation", "Mark1", "Mark2", "CTransform"}));
}

TEST(ObjSaveForm, UnknownComponentElementsAreLoggedAndSkipped)
{
    SceneFixture scene;
    ScopedComponentReader markReader(Mark<1>::ElementName(), [](const pugi::xml_node& node) {
        return std::unique_ptr<CComponent>(Mark<1>::CreateFromData(node));
    });
    // Two names, so that the message has to carry the name of the element actually met.
    for (const std::string element : {"CFoo", "CBar"}) {
        SCOPED_TRACE(element);
        Probe x(L"x");
        auto& record = x.GetState(NStateGetMethod::PUSH);
        record.AddComponent<Mark<2>>().value = 9;
        const std::string text = "<obj name=\"x\" nType=\"5\"><obj_properties/><components><" + element +
                                 " v=\"1\"/><Mark1 v=\"4\"/></components></obj>";
        pugi::xml_document doc;

        ReportCapture capture;
        EXPECT_TRUE(NObj::InitFromData(x, ParseObj(doc, text.c_str())));
        EXPECT_EQ(capture.Count("not loading component: " + element + " for object: x"), 1) << capture.Text();
        // An unknown component is only a log entry: the load still succeeds and no check fails.
        EXPECT_EQ(capture.Checks(), 0);
        // The constructor's component stays and the elements after the unknown one are read.
        EXPECT_EQ(record.GetComponent<Mark<2>>().value, 9);
        EXPECT_EQ(record.GetComponent<Mark<1>>().value, 4);
    }
}

TEST(ObjSaveForm, SavedKindReplacesTheClassKind)
{
    SceneFixture scene;
    struct Row {
        const char* attributes;
        NType expected;
    };
    // A missing nType gives undefined; the kind set by the constructor is not kept as a fallback.
    const Row rows[] = {
        {"", NType::undefined},
        {" nType=\"6\"", NType::bg},
        {" nType=\"39\"", NType::sysBacklogTextbox},
        // Past the table: not wrapped round into a real kind.
        {" nType=\"300\"", NType::undefined},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        // No row expects cg, so a load that left the kind alone would fail each of them.
        Probe x(L"x", NType::cg);
        const std::string text = std::string("<obj name=\"x\"") + row.attributes + "><components/></obj>";
        pugi::xml_document doc;
        EXPECT_TRUE(NObj::InitFromData(x, ParseObj(doc, text.c_str())));
        EXPECT_EQ(x.getNType(), row.expected);
    }
}

TEST(ObjSaveForm, RefusesAnElementNotNamedObj)
{
    SceneFixture scene;
    Probe x(L"x", NType::cg);
    pugi::xml_document doc;
    // Apart from its name the element could be loaded: its kind and its _on_destroy both differ
    // from the probe's, so anything read before the refusal would show in the last two
    // expectations.
    const pugi::xml_node element =
        ParseObj(doc, "<object name=\"x\" nType=\"6\"><components><CNode _on_destroy=\"log bye\"/></components></object>");

    ReportCapture capture;
    EXPECT_FALSE(NObj::InitFromData(x, element));
    EXPECT_EQ(capture.Checks(), 1);
    // The failed check is recognised by the text of its condition, so rewording that condition in
    // InitFromData means changing this string as well.
    EXPECT_EQ(capture.Count("tstring(obj_node.name()) == L\"obj\""), 1) << capture.Text();
    EXPECT_EQ(x.getNType(), NType::cg);
    EXPECT_EQ(x.GetState().GetComponent<CNode>()._on_destroy, L"");
}

TEST(ObjSaveForm, AComponentNotValidAfterTheLoadFailsIt)
{
    // Reads without trouble but always reports itself invalid, so the load can only fail on the
    // validity test of the components.
    class Broken : public CComponent {
    public:
        std::unique_ptr<CComponent> Clone() const override { return std::make_unique<Broken>(*this); }
        bool IsValid() const override { return false; }
    };
    SceneFixture scene;
    ScopedComponentReader brokenReader(L"Broken", [](const pugi::xml_node&) { return std::make_unique<Broken>(); });
    pugi::xml_document doc;
    const pugi::xml_node element = ParseObj(doc, "<obj name=\"x\" nType=\"5\"><components><Broken/></components></obj>");

    Probe x(L"x");
    EXPECT_FALSE(NObj::InitFromData(x, element));
    // A failed load does not undo itself: the component is already in the object. Callers have to
    // discard the object, as ReadProbe does.
    EXPECT_TRUE(x.GetState().HasComponent<Broken>());
}

// Elements written before these values existed must not load an invisible object.
TEST(ObjSaveForm, MissingScaleMultiplierAndBlendValuesLoadVisible)
{
    SceneFixture scene;
    Probe saved(L"x");
    auto& savedRecord = saved.GetState(NStateGetMethod::PUSH);
    savedRecord.AddComponent<CTransform>();
    auto& renderable = savedRecord.AddComponent<CRenderable>();
    renderable._camera_relationship = CameraRelationship::on_camera;
    // Saved with a mode other than the one expected at the end, so BlendAlpha can only come from
    // the values used for missing attributes.
    renderable.blendMode = BlendMode::BlendNone();
    pugi::xml_document doc;
    ASSERT_TRUE(saved.SaveObjToData(doc.append_child("obj")));

    const pugi::xml_node components = doc.first_child().child("components");
    // Removal succeeds only if the attribute exists, so this also fails if the save stops writing
    // the multiplier under this name.
    ASSERT_TRUE(components.child("CTransform").remove_attribute("_scale_multiplier"));
    pugi::xml_node renderableNode = components.child("CRenderable");
    for (pugi::xml_attribute attribute = renderableNode.first_attribute(); attribute;) {
        // Fetched before the removal, because a removed attribute can no longer lead to its
        // neighbour.
        const pugi::xml_attribute next = attribute.next_attribute();
        if (std::string(attribute.name()).starts_with("blendMode."))
            renderableNode.remove_attribute(attribute);
        attribute = next;
    }
    ASSERT_FALSE(renderableNode.attribute("blendMode.rgbSrcFactor"));

    Probe loaded(L"x");
    ASSERT_TRUE(NObj::InitFromData(loaded, doc.first_child()));
    auto& record = loaded.GetState();
    // Stops the test here if either component is absent, since the lines below fetch both without
    // asking.
    ASSERT_TRUE(record.HasComponent<CTransform>() && record.HasComponent<CRenderable>());
    EXPECT_EQ(record.GetComponent<CTransform>().GetScale(), (CoreMath::Vector3f{100, 100, 100}));
    EXPECT_EQ(record.GetComponent<CRenderable>().blendMode, BlendMode::BlendAlpha());
    // This attribute was left in the element, so its saved value must come through while its
    // neighbours fall back.
    EXPECT_EQ(record.GetComponent<CRenderable>()._camera_relationship, CameraRelationship::on_camera);
}

}  // namespace
}  // namespace zav
