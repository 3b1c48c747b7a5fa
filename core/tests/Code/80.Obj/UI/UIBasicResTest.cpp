// A button resource set: the filling of its empty images, and in saved data the seven names as
// attributes of "UIBasicRes".
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/UI/ui_structs.h"

namespace zav {
namespace {

// The seven strings follow the member order untouched, touched, clicked, touched sound, clicked
// sound, highlighted, disabled, and that is also the order the attributes must be written in.
TEST(UIBasicResTest, SavesTheSevenNamesAndReadsThemBack)
{
    // The disabled image's name holds a non-ASCII letter, so the round trip also proves the
    // conversion between wide strings and the document's text.
    const UIBasicRes res{L"up.png", L"touch.png", L"click.png", L"touch.ogg", L"click.ogg", L"high.png",
                         L"off \u00e9.png"};
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("Parser");
    // The save adds a child to the node it is given, which is why the load below takes the same
    // parent and not the child.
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
    // An absent element gives nullopt, which keeps "nothing saved" apart from a set whose names
    // are empty.
    EXPECT_EQ(UIBasicRes::LoadFromData(doc.child("b")), std::nullopt);
    UIBasicRes expected;
    expected.image_touched = L"t.png";
    EXPECT_EQ(UIBasicRes::LoadFromData(doc.child("a")), expected);
}

TEST(UIBasicResTest, EmptyImagesFollowTheUntouchedOneAndTheSoundsStayEmpty)
{
    struct Case {
        const char* what;
        UIBasicRes given;
        UIBasicRes filled;
    };
    // With a and c given, touched and disabled become a while highlighted becomes c. With a alone,
    // clicked is a as well, so highlighted ends as a by either route.
    const Case cases[] = {
        {"only untouched: everywhere", {L"a", L"", L"", L"", L"", L"", L""}, {L"a", L"a", L"a", L"", L"", L"a", L"a"}},
        {"untouched and clicked: touched from untouched, highlighted from clicked",
         {L"a", L"", L"c", L"", L"", L"", L""},
         {L"a", L"a", L"c", L"", L"", L"c", L"a"}},
        {"no untouched: nothing is filled", {L"", L"t", L"", L"s", L"", L"", L""}, {L"", L"t", L"", L"s", L"", L"", L""}},
        {"all given: unchanged", {L"a", L"b", L"c", L"d", L"e", L"f", L"g"}, {L"a", L"b", L"c", L"d", L"e", L"f", L"g"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIBasicRes::FillDefaults(c.given), c.filled) << c.what;
}

}  // namespace
}  // namespace zav
