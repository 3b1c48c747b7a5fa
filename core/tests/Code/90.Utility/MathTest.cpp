/*
 * Tests the rectangle, colour and vector types: which points and edges belong to a rectangle, how
 * colour values are brought into byte range, and how values travel to XML attributes and back. The
 * rectangle tests run for int and for float, with one extra test for the limits of int. The XML
 * tests build small documents in memory, save into an element and then look at its raw attributes
 * or load it again. The last test loads from an empty element, where the failed checks are counted
 * and the old values must survive.
 */
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Rect.h"
#include "Code/90.Utility/Vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Code/90.Utility/Check.h"
#include "Platform/Os.h"

namespace zav {
namespace {

using CoreMath::Colour;
using CoreMath::Rect;
using CoreMath::Vector2;

// Collects the debugger output (where failed checks go without managers) for one test.
class CapturedChecks {
public:
    // The failure total covers the whole test program, so it is noted here and Count() reports the
    // growth since then.
    CapturedChecks() : _before(FailedCheckCounts::Total())
    {
        // The sink keeps a pointer to this object, so the object must stay where it is while the
        // sink is installed.
        Os::SetDebugOutputSink([this](std::string_view text) { _text.append(text); });
    }
    // Without this, output after the test would be appended to a string that no longer exists.
    ~CapturedChecks() { Os::SetDebugOutputSink({}); }
    long Count() const { return FailedCheckCounts::Total() - _before; }
    const std::string& Text() const { return _text; }

private:
    long _before;
    std::string _text;
};

// The names and values of an element's attributes, in document order.
std::vector<std::pair<std::string, std::string>> Attributes(const pugi::xml_node& node)
{
    // A list of pairs keeps the order and any repeated names, both of which the save tests
    // compare; a map would hide them.
    std::vector<std::pair<std::string, std::string>> out;
    for (const pugi::xml_attribute& attribute : node.attributes())
        out.emplace_back(attribute.name(), attribute.value());
    return out;
}

template <typename T>
class RectTest : public ::testing::Test {};
using RectTypes = ::testing::Types<int, float>;
TYPED_TEST_SUITE(RectTest, RectTypes);

TYPED_TEST(RectTest, IntersectionsWithTheMiddleRectangle)
{
    using T = TypeParam;
    // The numbers are written as int and converted to T in the loop, so one table serves both
    // types.
    struct Case {
        const char* what;
        int x, y, w, h;
        std::optional<std::pair<int, int>> overlap;  // empty: apart
    };
    // Touching counts as intersecting, with an overlap of zero on that axis. For "left", x runs
    // from -1 to 0 and meets 0 to 3 at 0, which gives width 0 and height 1. For "apart left", x
    // ends at -1, a gap of 1, so there is no overlap at all. For "overlapping", both axes run from
    // -2 to 1 and share 0 to 1, which gives 1 by 1.
    const Case cases[] = {
        {"left", -1, 0, 1, 1, std::pair{0, 1}},
        {"right", 3, 0, 1, 1, std::pair{0, 1}},
        {"top", 0, -1, 1, 1, std::pair{1, 0}},
        {"bottom", 0, 3, 1, 1, std::pair{1, 0}},
        {"inside", 0, 0, 1, 1, std::pair{1, 1}},
        {"corner top left", -2, -2, 2, 2, std::pair{0, 0}},
        {"corner top right", 3, -3, 3, 3, std::pair{0, 0}},
        {"corner bottom left", -3, 3, 3, 3, std::pair{0, 0}},
        {"corner bottom right", 3, 3, 3, 3, std::pair{0, 0}},
        {"apart left", -2, 0, 1, 1, std::nullopt},
        {"apart right", 4, 0, 1, 1, std::nullopt},
        {"apart top", 0, -2, 1, 1, std::nullopt},
        {"apart bottom", 0, 4, 1, 1, std::nullopt},
        {"overlapping", -2, -2, 3, 3, std::pair{1, 1}},
    };
    const Rect<T> middle(0, 0, 3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect<T> other(T(c.x), T(c.y), T(c.w), T(c.h));
        EXPECT_EQ(middle.intersects(other), c.overlap.has_value());
        // Asked both ways round, as the answer must not depend on which rectangle is the receiver.
        EXPECT_EQ(other.intersects(middle), c.overlap.has_value());
        const std::optional<Vector2<T>> overlap = middle.intersection(other);
        ASSERT_EQ(overlap.has_value(), c.overlap.has_value());
        if (overlap) {
            EXPECT_EQ(*overlap, Vector2<T>(T(c.overlap->first), T(c.overlap->second)));
        }
    }
}

TYPED_TEST(RectTest, ContainsTakesLeftAndTopEdgesButNotRightAndBottom)
{
    using T = TypeParam;
    const Rect<T> middle(0, 0, 3, 3);
    EXPECT_TRUE(middle.contains(0, 0));
    EXPECT_TRUE(middle.contains(2, 2));
    EXPECT_FALSE(middle.contains(3, 0));
    EXPECT_FALSE(middle.contains(0, 3));
    EXPECT_FALSE(middle.contains(-1, 1));
    EXPECT_TRUE(middle.contains(Vector2<T>(1, 2)));

    // Negative sizes extend to the left and upwards, so this covers 0 to 3 on both axes like the
    // middle one. The smaller coordinate stays the included edge: 0 is inside and 3 is not.
    const Rect<T> flipped(3, 3, -3, -3);
    // With width 0, no x is both at least 0 and below 0, so even points on its left edge are
    // outside.
    const Rect<T> flat(0, 0, 0, 3);
    // The grid goes one step past each side of the rectangle.
    for (int px = -1; px <= 4; ++px)
        for (int py = -1; py <= 4; ++py) {
            SCOPED_TRACE(std::to_string(px) + "," + std::to_string(py));
            EXPECT_EQ(flipped.contains(T(px), T(py)), middle.contains(T(px), T(py)));
            EXPECT_FALSE(flat.contains(T(px), T(py)));
        }
}

TYPED_TEST(RectTest, AccessorsNameTheEdges)
{
    using T = TypeParam;
    // The accessors report the numbers as given and do not reorder the edges: the bottom is 2 - 4
    // = -2, less than the top.
    const Rect<T> rect(1, 2, 3, -4);
    EXPECT_EQ(rect.left(), T(1));
    EXPECT_EQ(rect.top(), T(2));
    EXPECT_EQ(rect.width(), T(3));
    EXPECT_EQ(rect.height(), T(-4));
    EXPECT_EQ(rect.right(), T(4));
    EXPECT_EQ(rect.bottom(), T(-2));
    EXPECT_EQ(Rect<T>(), Rect<T>(0, 0, 0, 0));
}

// An edge beyond the int range must not overflow (the sanitizer build would stop here).
TEST(RectTest, IntegerEdgesAtTheRangeLimitDoNotOverflow)
{
    // The right edge would be INT_MAX + 9, which int cannot hold. Wrapped to a negative number, it
    // would make the rectangle seem to miss INT_MAX.
    const Rect<int> edge(INT_MAX - 1, INT_MAX - 1, 10, 10);
    EXPECT_TRUE(edge.contains(INT_MAX, INT_MAX));
    EXPECT_TRUE(edge.intersects(Rect<int>(INT_MAX, INT_MAX, 5, 5)));
    // The other rectangle starts at INT_MAX and ends 5 further on, before this one's edge at
    // INT_MAX + 9, so the overlap is its full 5 by 5.
    EXPECT_EQ(edge.intersection(Rect<int>(INT_MAX, INT_MAX, 5, 5)), Vector2<int>(5, 5));
    // The same at the lower end: x runs from INT_MIN - 9 up to, but not including, INT_MIN + 1.
    EXPECT_TRUE(Rect<int>(INT_MIN + 1, 0, -10, 1).contains(INT_MIN, 0));
}

TEST(ColourTest, DefaultsAndConstants)
{
    EXPECT_EQ(Colour(), Colour(255, 255, 255, 255));
    EXPECT_EQ(Colour::White, Colour(255, 255, 255, 255));
    EXPECT_EQ(Colour::Black, Colour(0, 0, 0, 255));
    EXPECT_EQ(Colour::ValOne, 255.0f);
    EXPECT_EQ(Colour::ValZero, 0.0f);
}

TEST(ColourTest, ToByteClampsOrWraps)
{
    struct Case {
        float value;
        bool wrap;
        float expected;
    };
    // Clamping limits the value to 0 to 255 and keeps a fraction, so 12.5 stays. Wrapping cuts the
    // fraction off towards zero and then counts modulo 256: 300 gives 44, -1.5 becomes -1 and
    // gives 255, and 1e20f is a multiple of 256 and gives 0. NaN gives 0 either way.
    const Case cases[] = {
        {300, false, 255}, {300, true, 44},    {-1, true, 255},      {256, true, 0},
        {-5, false, 0},    {12.5f, false, 12.5f}, {12.7f, true, 12}, {-1.5f, true, 255},
        {-0.5f, true, 0},  {1e20f, true, 0},   {1e20f, false, 255},  {-1e20f, false, 0},
        {std::numeric_limits<float>::infinity(), true, 0},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::quiet_NaN(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.wrap ? " wrap" : " clamp"));
        const float got = Colour::ToByte(c.value, c.wrap);
        EXPECT_EQ(got, c.expected);
        // Negative zero equals 0 in the comparison above, so the sign is tested separately; -0.5
        // with its fraction cut off could produce it.
        EXPECT_FALSE(std::signbit(got));
    }
}

TEST(ColourTest, LoadsComponentsAndAMissingAlphaIsZero)
{
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("colour");
    element.append_attribute("r").set_value("10");
    element.append_attribute("g").set_value("20.5");
    // The number is read up to the first character that does not fit, so "30px" loads as 30. The
    // missing alpha loads as 0, although a default colour has 255.
    element.append_attribute("b").set_value("30px");
    EXPECT_EQ(Colour(element), Colour(10, 20.5f, 30, 0));
}

TEST(ColourTest, SavesFourAttributesInOrderAndReadsBack)
{
    pugi::xml_document doc;
    const pugi::xml_node element = doc.append_child("colour");
    const Colour colour(255, 0.1f, 0, 128);
    colour.SaveToData(element);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Nine significant digits are enough to restore any finite float exactly, which is why 0.1f
    // shows up as 0.100000001. Whole numbers get no decimal point.
    EXPECT_EQ(Attributes(element), (Pairs{{"r", "255"}, {"g", "0.100000001"}, {"b", "0"}, {"a", "128"}}));
    EXPECT_EQ(Colour(element), colour);
}

TEST(VectorTest, FloatVectorSavesNineDigitsAndReadsBackExactly)
{
    pugi::xml_document doc;
    const pugi::xml_node element = doc.append_child("v");
    const CoreMath::Vector2f vector(0.1f, 1.5f);
    vector.SaveToData(element);
    EXPECT_STREQ(element.attribute("x").value(), "0.100000001");
    EXPECT_STREQ(element.attribute("y").value(), "1.5");
    EXPECT_EQ(CoreMath::Vector2f(element), vector);

    // Values that are hard to write as text: a third has no finite decimal form, the second
    // literal already rounds to -16777216 as a float, and the last is the smallest positive float
    // there is.
    const CoreMath::Vector3f awkward(1.0f / 3.0f, -16777217.0f, std::numeric_limits<float>::denorm_min());
    const pugi::xml_node other = doc.append_child("v3");
    awkward.SaveToData(other);
    EXPECT_EQ(CoreMath::Vector3f(other), awkward);
}

TEST(VectorTest, IntegerAndBooleanVectorsSaveInOrder)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    pugi::xml_document doc;
    const pugi::xml_node ints = doc.append_child("i");
    CoreMath::Vector3i(-3, 0, 7).SaveToData(ints);
    EXPECT_EQ(Attributes(ints), (Pairs{{"x", "-3"}, {"y", "0"}, {"z", "7"}}));

    const pugi::xml_node flags = doc.append_child("b");
    CoreMath::Vector3b(true, false, true).SaveToData(flags);
    EXPECT_EQ(Attributes(flags), (Pairs{{"x", "true"}, {"y", "false"}, {"z", "true"}}));

    // Saving again does not look for the attributes already there.
    const pugi::xml_node twice = doc.append_child("t");
    CoreMath::Vector2i(1, 2).SaveToData(twice);
    CoreMath::Vector2i(3, 4).SaveToData(twice);
    EXPECT_EQ(Attributes(twice), (Pairs{{"x", "1"}, {"y", "2"}, {"x", "3"}, {"y", "4"}}));
    // Loading finds the first attribute of each name, so after two saves into one element the
    // older values 1 and 2 win.
    EXPECT_EQ(CoreMath::Vector2i(twice), CoreMath::Vector2i(1, 2));
}

TEST(VectorTest, LoadFollowsTheLibraryConversions)
{
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("v");
    element.append_attribute("x").set_value("12px");
    element.append_attribute("y").set_value("yes");
    element.append_attribute("z").set_value("0");
    // The integer conversion takes leading digits and gives 0 where there are none, so "yes"
    // becomes 0.
    EXPECT_EQ(CoreMath::Vector3i(element), CoreMath::Vector3i(12, 0, 0));
    // The boolean conversion looks at the first character: the '1' of "12px" and the 'y' of "yes"
    // count as true, '0' as false.
    EXPECT_EQ(CoreMath::Vector3b(element), CoreMath::Vector3b(true, true, false));
    EXPECT_EQ(CoreMath::Vector2f(element), CoreMath::Vector2f(12, 0));
}

TEST(VectorTest, ComponentAccess)
{
    CoreMath::Vector3f vector;
    EXPECT_EQ(vector, CoreMath::Vector3f(0, 0, 0));
    vector.x() = 1.5f;
    vector.z() += 2.0f;
    // The const reference selects the reading accessors; the writes above go through references to
    // the components.
    const CoreMath::Vector3f& view = vector;
    EXPECT_EQ(view.x(), 1.5f);
    EXPECT_EQ(view.y(), 0.0f);
    EXPECT_EQ(view.z(), 2.0f);
    EXPECT_EQ(CoreMath::Vector3b(), CoreMath::Vector3b(false, false, false));
}

TEST(MathRecordTest, LoadingFromAnEmptyElementIsAFailedCheckAndKeepsTheValues)
{
    CapturedChecks checks;
    // A default-constructed node refers to no element, which is what the loaders reject.
    const pugi::xml_node none;

    // A constructor that cannot load leaves the default values: zeros for vectors, white for a
    // colour.
    EXPECT_EQ(CoreMath::Vector2i(none), CoreMath::Vector2i(0, 0));
    EXPECT_EQ(CoreMath::Vector3f(none), CoreMath::Vector3f(0, 0, 0));
    EXPECT_EQ(Colour(none), Colour::White);
    CoreMath::Vector2f kept(4, 5);
    kept.LoadFromData(none);
    EXPECT_EQ(kept, CoreMath::Vector2f(4, 5));
    Colour colour(1, 2, 3, 4);
    colour.LoadFromData(none);
    EXPECT_EQ(colour, Colour(1, 2, 3, 4));

    // Three constructors and two direct loads make five failures, one for each attempt.
    EXPECT_EQ(checks.Count(), 5);
    EXPECT_NE(checks.Text().find("FAILED CHECK: !node.empty() \n"), std::string::npos) << checks.Text();
    EXPECT_NE(checks.Text().find("FUNCTION:LoadFromData\n"), std::string::npos) << checks.Text();
}

}  // namespace
}  // namespace zav
