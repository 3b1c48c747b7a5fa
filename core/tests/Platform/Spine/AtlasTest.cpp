// The atlas text: pages, regions and their place on the page, and the texts it refuses.
#include <gtest/gtest.h>

#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/SpineFixture.h"

namespace zav::Spine {
namespace {

using Testing::NotingLoader;

TEST(SpineAtlasTest, RegionsLieWhereTheirBoundsSayAndThePageIsLoadedOnceFromTheAtlasFolder)
{
    NotingLoader loader;
    // The added region has its own offsets and index, so the values checked for it further down
    // come from this text.
    const std::string text = Testing::kAtlas + "trimmed\n  bounds: 0,16,8,8\n  offsets: 2,3,12,14\n  index: 4\n";
    {
        // The inner scope ends the atlas's life while the loader lives on, so the unloading can be
        // checked afterwards.
        const Atlas atlas(text.data(), text.size(), "images/chars", &loader);
        ASSERT_EQ(atlas.getError(), "");
        ASSERT_EQ(atlas.getPages().size(), 1u);
        EXPECT_EQ(atlas.getPages()[0]->width, 64);
        EXPECT_EQ(loader.loaded, std::vector<std::string>{"images/chars/hero.png"});
        // The pointer the loader handed out is kept on the page, and the same one has to come back
        // to the loader when the atlas goes.
        EXPECT_EQ(atlas.getPages()[0]->texture, &loader.textures[1]);

        const AtlasRegion* body = atlas.findRegion("body");
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->rotate);
        EXPECT_FLOAT_EQ(body->u, 0.0f);
        EXPECT_FLOAT_EQ(body->v, 0.0f);
        // The body covers 32 by 16 of a page 64 wide and 64 high: 32/64 = 0.5 and 16/64 = 0.25.
        EXPECT_FLOAT_EQ(body->u2, 0.5f);
        EXPECT_FLOAT_EQ(body->v2, 0.25f);
        EXPECT_EQ(body->uvAt(0, 0), (std::array<float, 2>{0.0f, 0.0f}));
        EXPECT_EQ(body->uvAt(1, 1), (std::array<float, 2>{0.5f, 0.25f}));

        // Stored 24 across and 16 down at (32, 0), turned a quarter anticlockwise: the upright
        // corners as the tool's runtime maps them (its reference UVs of rotated regions).
        const AtlasRegion* head = atlas.findRegion("head");
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->rotate);
        // Width and height are those of the upright picture, 16 by 24, although it takes 24 by 16
        // on the page. Hence u2 is (32 + 24)/64 and v2 is 16/64.
        EXPECT_EQ(head->width, 16);
        EXPECT_EQ(head->height, 24);
        EXPECT_FLOAT_EQ(head->u, 0.5f);
        EXPECT_FLOAT_EQ(head->u2, 56.0f / 64.0f);
        EXPECT_FLOAT_EQ(head->v, 0.0f);
        EXPECT_FLOAT_EQ(head->v2, 0.25f);
        const struct {
            float s, t, u, v;
        } corners[] = {
            {0, 0, 0.5f, 0.25f},  // upright top-left: stored bottom-left
            {1, 0, 0.5f, 0},
            {1, 1, 56.0f / 64, 0},
            {0, 1, 56.0f / 64, 0.25f},
        };
        // For a turned region, moving right in the upright picture changes v and moving down
        // changes u, so the two inputs trade places.
        for (const auto& c : corners) {
            SCOPED_TRACE(testing::Message() << c.s << "," << c.t);
            EXPECT_FLOAT_EQ(head->uvAt(c.s, c.t)[0], c.u);
            EXPECT_FLOAT_EQ(head->uvAt(c.s, c.t)[1], c.v);
        }

        const AtlasRegion* trimmed = atlas.findRegion("trimmed");
        ASSERT_TRUE(trimmed);
        // The first two offsets say where the trimmed picture sits, and the last two give its size
        // before trimming, 12 by 14, against 8 by 8 stored.
        EXPECT_EQ(trimmed->offsetX, 2);
        EXPECT_EQ(trimmed->offsetY, 3);
        EXPECT_EQ(trimmed->originalWidth, 12);
        EXPECT_EQ(trimmed->originalHeight, 14);
        EXPECT_EQ(trimmed->index, 4);
        EXPECT_TRUE(loader.unloaded.empty());
    }
    EXPECT_EQ(loader.unloaded, std::vector<void*>{&loader.textures[1]});
}

TEST(SpineAtlasTest, ATextThatDoesNotReadGivesItsReasonAndLoadsNoPage)
{
    // The first row fails because 60 + 16 = 76 is more than 64.
    const struct {
        const char* text;
        const char* reason;
    } rows[] = {
        {"hero.png\nsize: 64,64\nwide\n  bounds: 60,0,16,16\n", "region wide: reaches past its page"},
        // Turned, 8 wide and 40 high takes 40 across: past a 32-wide page.
        {"hero.png\nsize: 32,64\ntall\n  bounds: 0,0,8,40\n  rotate: true\n", "region tall: reaches past its page"},
        // Sums past the largest int: refused by the comparison, not wrapped into the page.
        {"hero.png\nsize: 64,64\nhuge\n  bounds: 100000,100000,2147483647,2147483647\n",
         "region huge: reaches past its page"},
        {"hero.png\nformat: RGBA8888\nbody\n  bounds: 0,0,8,8\n", "page hero.png has no size"},
        {"hero.png\n\nother.png\nsize: 8,8\n", "page hero.png has no size"},
        {"hero.png\nsize: 64,64\nbody\n  bounds: 0,0,8\n", "region body: bounds are not four numbers"},
        {"hero.png\nsize: 64,64\nbody\n  bounds: 0,0,8,x\n", "region body: bounds are not four numbers"},
        {"hero.png\nsize: 64,64\nbody\n  rotate: sideways\n  bounds: 0,0,8,8\n",
         "region body: rotate is not true, false, 90 or 0"},
        {"hero.png\nsize: 64,64\nbody\n", "region body has no bounds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        NotingLoader loader;
        const std::string text = row.text;
        const Atlas atlas(text.data(), text.size(), "images", &loader);
        EXPECT_EQ(atlas.getError(), row.reason);
        EXPECT_TRUE(atlas.getPages().empty());
        // In several rows the page lines are good and the fault is in a later region. No load at
        // all shows that textures are asked for only once the whole text has been read.
        EXPECT_TRUE(loader.loaded.empty());
    }
}

TEST(SpineAtlasTest, TwoPagesEachLoadOnceAndAnOversizedTextIsRefusedUnread)
{
    NotingLoader loader;
    // The blank line ends the first page, so the next line is read as another page's name and not
    // as a region.
    const std::string two = "a.png\nsize: 8,8\nx\nbounds: 0,0,8,8\n\nb.png\nsize: 8,8\ny\nbounds: 0,0,4,4\n";
    const Atlas atlas(two.data(), two.size(), "", &loader);
    EXPECT_EQ(atlas.getError(), "");
    // With an empty folder the page names reach the loader as they are, with no slash in front.
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"a.png", "b.png"}));
    ASSERT_TRUE(atlas.findRegion("y"));
    // Each region points to the very page object it was listed under.
    EXPECT_EQ(atlas.findRegion("y")->page, atlas.getPages()[1].get());

    NotingLoader none;
    // One byte over the limit of 16,777,216.
    const std::string huge(16u * 1024u * 1024u + 1u, '\n');
    const Atlas refused(huge.data(), huge.size(), "", &none);
    EXPECT_EQ(refused.getError(), "atlas text larger than 16 MiB");
    EXPECT_TRUE(none.loaded.empty());
}

}  // namespace
}  // namespace zav::Spine
