// A button resource set in saved data: the seven names as attributes of "UIBasicRes".
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/UI/ui_structs.h"

namespace zav {
namespace {

TEST(UIBasicResTest, SavesTheSevenNamesAndReadsThemBack)
{
    const UIBasicRes res{L"up.png", L"touch.png", L"click.png", L"touch.ogg", L"click.ogg", L"high.png",
                         L"off \u00e9.png"};
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("Parser");
    UIBasicRes::SaveToData(parent, res);

    const pugi::xml_node node = parent.child("UIBasicRes");
    std::vector<std::string> names;
    for (const pugi::xml_attribute& attribute : node.attributes())
        names.emplace_back(attribute.name());
    EXPECT_EQ(names, (std::vector<std::string>{"image_untouched", "image_touched", "image_clicked", "sound_touched",
                                               "sound_clicked", "image_highlighted", "image_disabled"}));
    EXPECT_STREQ(node.attribute("sound_clicked").value(), "click.ogg");
    EXPECT_EQ(UIBasicRes::LoadFromData(parent), res);
}

TEST(UIBasicResTest, AMissingElementIsNoneAndAMissingNameIsEmpty)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<a><UIBasicRes image_touched="t.png"/></a><b/>)"));
    EXPECT_EQ(UIBasicRes::LoadFromData(doc.child("b")), std::nullopt);
    UIBasicRes expected;
    expected.image_touched = L"t.png";
    EXPECT_EQ(UIBasicRes::LoadFromData(doc.child("a")), expected);
}

}  // namespace
}  // namespace zav
