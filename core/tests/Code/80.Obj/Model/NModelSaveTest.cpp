// The 3D objects in saves: a model's file and light switch, a light's components, and a sky box's
// six faces in argument order.
#include <gtest/gtest.h>

#include <optional>

#include <pugixml.hpp>

#include "Code/80.Obj/Effects/NSkybox.h"
#include "Code/80.Obj/Lights/NLight.h"
#include "Code/80.Obj/Model/NModel.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Support/GlContext.h"
#include "Support/GlbFiles.h"
#include "Support/PngFiles.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// Each test builds an object, saves it into an XML element, makes a second object from that
// element and compares the two. The fixture supplies what creation draws on: a GL context from the
// base class, a temporary game directory holding cube.glb, a stream loader over that directory and
// the buffer manager. SetUp builds these in that order and TearDown undoes them backwards, so each
// part goes while those set up before it still exist.
class ObjSave3dTest : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        game.Write("Data/Models/cube.glb", Testing::CubeGlb(glm::vec4(1.0f)));
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CBufferMgr::Create();
    }
    void TearDown() override
    {
        CBufferMgr::Destroy();
        loader.reset();
        zav::Test::GlTest::TearDown();
    }

    // The directories are declared before the loader that is given their paths, so they are
    // destroyed after it.
    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

TEST_F(ObjSave3dTest, AModelKeepsItsFileAndLightSwitchAndAnOldSaveLoadsUnlit)
{
    std::shared_ptr<NModel> model = NModel::Create(L"hero", L"cube.glb");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->GetState()._light_apply);
    // A new model has the switch on, so saving it as off shows that the written value comes from
    // the state and not from the default.
    model->GetState(NStateGetMethod::PUSH)._light_apply = false;
    model->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(11.0f, 22.0f, 3.0f);

    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(model->SaveObjToData(obj));
    const pugi::xml_node properties = obj.child("properties");
    // The model was asked for as "cube.glb" and the file lies at Data/Models/cube.glb; the save
    // holds the path below Data, in lower case.
    EXPECT_STREQ(properties.attribute("filepath").value(), "/models/cube.glb");
    EXPECT_STREQ(properties.attribute("_light_apply").value(), "false");

    std::shared_ptr<NModel> loaded = NModel::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GetState()._light_apply);
    // Loading the saved path must lead to the same buffer that the first model uses.
    EXPECT_EQ(loaded->ModelBuffer(), model->ModelBuffer());
    EXPECT_EQ(loaded->GetState().GetComponent<CTransform>().GetR(), 3.0f);

    // obj is a handle into doc, so this edit changes the very tree that the next CreateFromData
    // reads.
    obj.child("properties").attribute("_light_apply").set_value("true");
    ASSERT_TRUE(NModel::CreateFromData(obj));
    EXPECT_TRUE(NModel::CreateFromData(obj)->GetState()._light_apply);
    // With the attribute gone the load gives false, although NModel::Create starts at true: the
    // two defaults differ on purpose in this test.
    obj.child("properties").remove_attribute("_light_apply");
    ASSERT_TRUE(NModel::CreateFromData(obj));
    EXPECT_FALSE(NModel::CreateFromData(obj)->GetState()._light_apply);
}

TEST_F(ObjSave3dTest, ALightWritesNoPropertiesAndGetsItsPlaceAndColourBack)
{
    std::shared_ptr<NLight> light = NLight::Create(L"lamp");
    sLight& record = light->GetState(NStateGetMethod::PUSH);
    record.GetComponent<CTransform>().SetXYR(100.0f, 50.0f, 4.0f);
    // Channels run from 0 to 255 here, and the load must return them unscaled: 200 comes back as
    // 200.0f.
    record.GetComponent<CColour>().SetRaw(CoreMath::Colour(200, 100, 50, 128));

    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(light->SaveObjToData(obj));
    // The properties element itself must exist, but with neither attributes nor children.
    ASSERT_TRUE(obj.child("properties"));
    EXPECT_FALSE(obj.child("properties").first_attribute());
    EXPECT_FALSE(obj.child("properties").first_child());

    std::shared_ptr<NLight> loaded = NLight::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getName(), L"lamp");
    EXPECT_EQ(loaded->GetState().GetComponent<CTransform>().GetR(), 4.0f);
    const CoreMath::Colour colour = loaded->GetState().GetComponent<CColour>().GetRawVal();
    EXPECT_EQ(colour.r, 200.0f);
    EXPECT_EQ(colour.a, 128.0f);
}

TEST_F(ObjSave3dTest, ASkyBoxWritesItsFacesInArgumentOrder)
{
    std::array<std::wstring, 6> faces;
    for (int i = 0; i < 6; ++i) {
        // The red channel is 40 * i, from 0 to 200, so it fits a byte and no two faces are alike.
        game.Write("Data/Images/f" + std::to_string(i) + ".png",
                   Testing::SolidPngBytes(4, 4, {static_cast<std::uint8_t>(40 * i), 0, 0, 255}));
        faces[static_cast<std::size_t>(i)] = L"f" + std::to_wstring(i) + L".png";
    }
    std::shared_ptr<NSkybox> sky = NSkybox::Create(L"vn_skybox", faces);
    ASSERT_TRUE(sky);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(sky->SaveObjToData(obj));
    // Literal paths are checked first. A missing pugixml attribute reads as an empty string, so
    // the later comparison of two saves could not tell a pair of missing attributes from a match.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::string(obj.child("properties").attribute(("filepath_" + std::to_string(i)).c_str()).value()),
                  "/images/f" + std::to_string(i) + ".png");
    // The loaded sky box is checked by saving it again: equal attributes mean that each face kept
    // its index.
    std::shared_ptr<NSkybox> loaded = NSkybox::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    pugi::xml_document again;
    pugi::xml_node obj_again = again.append_child("obj");
    ASSERT_TRUE(loaded->SaveObjToData(obj_again));
    for (int i = 0; i < 6; ++i) {
        const std::string name = "filepath_" + std::to_string(i);
        EXPECT_STREQ(obj_again.child("properties").attribute(name.c_str()).value(),
                     obj.child("properties").attribute(name.c_str()).value());
    }
}

}  // namespace
}  // namespace zav
