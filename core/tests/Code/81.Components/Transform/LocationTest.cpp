/*
 * Checks how a CLocation records where an object was made: the name and index of the top screen
 * space, the id of the current parser and a text for the script position. The fixture builds a
 * core, a line tracker, a two-entry stack and a second parser, and tests then change the stack or
 * remove parsers and look at what the location keeps. Stack, parsers and parse line are global
 * state, so the order of setup and teardown matters. Two tests run without the fixture to cover a
 * missing core and the saved form.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Location.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LineTrackFixture;

// A core with one engine state, torn down after everything declared later.
class CoreWithState {
public:
    // _app is built before this body and destroyed after the destructor's, so the core has a live
    // application from Create to Destroy.
    CoreWithState() { CoreMgr::Create(&_app).vnstates.push_back(std::make_shared<VNState>()); }
    ~CoreWithState() { CoreMgr::Destroy(); }

private:
    Testing::RecordingApp _app;
};

class LocationTest : public testing::Test {
protected:
    void SetUp() override
    {
        lines.SetLine(7);
        CParserMgr::GetInstance().MainParser()->_filepath_from_zav_top = NFilepath(L"scripts/start.txt");
        base = MakeScreenspace(L"base", 0);
        menuParser = std::make_shared<Parser>(L"menu_script");
        ASSERT_TRUE(CParserMgr::GetInstance().PushParser(menuParser));
        menu = MakeScreenspace(L"menu", menuParser->unique_id);
        // The last entry is the top of the stack, and indexes count from the bottom: base is 0,
        // menu is 1.
        SetStack({base, menu});
    }

    static std::shared_ptr<Screenspace> MakeScreenspace(const std::wstring& name, int32_t parserId)
    {
        return std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{parserId, false});
    }

    // Replaces the whole stack; locations made earlier keep their index until Update_First is
    // called.
    static void SetStack(SysVars::ScreenspaceStack stack)
    {
        CoreHelper::SysVars().screenSpaceStack.setCurVal(std::move(stack));
    }

    // Declared first and so destroyed last: the line tracker, screen spaces and parser below go
    // while the core still exists.
    CoreWithState core;
    LineTrackFixture lines;
    std::shared_ptr<Screenspace> base, menu;
    std::shared_ptr<Parser> menuParser;
};

TEST_F(LocationTest, RecordsTheTopScreenspaceAndTheScriptPosition)
{
    const CLocation location;
    EXPECT_EQ(location.GetScreenspaceName(), L"menu");
    EXPECT_EQ(location.screenspace_index, 1);
    EXPECT_EQ(location.parser_unique_id, menuParser->unique_id);
    EXPECT_GE(location.parser_unique_id, 0);
    EXPECT_EQ(NHelper::ws2s(location.GetCreatedAt()), "/scripts/start.txt:7");
    EXPECT_TRUE(location.IsInCurrentScreenspace());

    // Moved to the screen space now on top.
    SetStack({menu, base});
    // Works on a copy, so the original can show below what happens to a location that is not
    // moved.
    CLocation moved = location;
    moved.SetToCurrent();
    EXPECT_EQ(moved.GetScreenspaceName(), L"base");
    // The index is 1 as before, since the new top has the same place; the name is what tells the
    // two apart.
    EXPECT_EQ(moved.screenspace_index, 1);
    // "menu" is still in the stack, but being on it is not enough: the location must name the top.
    EXPECT_FALSE(location.IsInCurrentScreenspace());
    EXPECT_FALSE(moved == location);
}

TEST_F(LocationTest, IndexFollowsTheStackWhileTheCreatingParserLives)
{
    CLocation location;
    const int32_t id = location.parser_unique_id;

    SetStack({base});
    location.Update_First();
    // "menu" is gone from the stack, so there is no index, but the id stays because its parser is
    // still there.
    EXPECT_EQ(location.screenspace_index, -1);
    EXPECT_EQ(location.parser_unique_id, id);

    SetStack({base, MakeScreenspace(L"other", 0), menu});
    location.Update_First();
    // The screen space is found again by name, now at place 2 above "base" and "other".
    EXPECT_EQ(location.screenspace_index, 2);

    // The creating parser ends: the id is dropped and the index stays where it was for good.
    ASSERT_TRUE(CParserMgr::GetInstance().PopParser());
    // The fixture still holds menuParser, so what counts is that the manager has dropped it, not
    // that the object is destroyed.
    location.Update_First();
    EXPECT_EQ(location.parser_unique_id, -1);
    EXPECT_EQ(location.screenspace_index, 2);
    SetStack({menu});
    location.Update_First();
    // "menu" is now at 0, yet 2 is kept: without a parser id the index is no longer looked up.
    EXPECT_EQ(location.screenspace_index, 2);
}

// Adds no component of its own; the CLocation read below comes with the base classes.
class sLocated : public NState_Abstract {};

class LocatedObj : public StateObj<sLocated> {
public:
    LocatedObj(NType type, const std::wstring& name) : StateObj<sLocated>(type, name) {}
};

TEST_F(LocationTest, TheCameraIsInEveryScreenspace)
{
    struct Row {
        NType type;
        const wchar_t* stored;
        bool inside;
    };
    // The camera is inside whatever name is stored, even none. Another type is inside only if its
    // stored name is that of the top, "menu".
    for (const Row& row : {Row{NType::sysCamera, L"elsewhere", true}, Row{NType::sysCamera, L"", true},
                           Row{NType::cg, L"elsewhere", false}, Row{NType::cg, L"menu", true}}) {
        LocatedObj obj(row.type, L"o");
        obj.GetState(NStateGetMethod::PUSH).GetComponent<CLocation>().screenspace_name = row.stored;
        EXPECT_EQ(obj.GetState().GetComponent<CLocation>().IsInCurrentScreenspace(), row.inside)
            << NHelper::ws2s(row.stored);
    }

    // With an empty stack only the camera is inside.
    SetStack({});
    CheckCapture capture;
    LocatedObj camera(NType::sysCamera, L"camera");
    EXPECT_TRUE(camera.GetState().GetComponent<CLocation>().IsInCurrentScreenspace());
    LocatedObj other(NType::cg, L"other");
    EXPECT_FALSE(other.GetState().GetComponent<CLocation>().IsInCurrentScreenspace());
    // One failed check for both objects together, while each still gets its answer.
    EXPECT_EQ(capture.Checks(), 1);
}

TEST_F(LocationTest, InGameplayModeWithoutAParsingParserTheMarkIsTheTemporaryLine)
{
    lines.SetGameplayMode(true, 7);
    // These two are static and outlive the test, so they are saved here and restored at the end.
    const std::wstring savedLine = ParseHandler::cur_parse_line;
    const std::wstring savedSource = ParseHandler::cur_parse_source;

    struct Row {
        const wchar_t* source;
        const char* expected;
    };
    // The source is appended only if there is one.
    for (const Row& row : {Row{L"", "temp. line: bg sky"}, Row{L"obj: 'btn'", "temp. line: bg sky, source: obj: 'btn'"}}) {
        ParseHandler::cur_parse_line = L"bg sky";
        ParseHandler::cur_parse_source = row.source;
        // The text is taken in the constructor, so the location has to be made after both statics
        // are set. EXPECT_EQ lets a failing row go on to the restore below.
        EXPECT_EQ(NHelper::ws2s(CLocation().GetCreatedAt()), row.expected);
    }
    ParseHandler::cur_parse_line = savedLine;
    ParseHandler::cur_parse_source = savedSource;
}

TEST_F(LocationTest, WithoutStateOrParsersTheMembersStay)
{
    // Dropping the manager puts the stack back to its default; set ours again.
    lines.RemoveParserMgr();
    SetStack({base, menu});
    // Name and index come from the stack and need no parser; only the script position stays empty.
    const CLocation noParsers;
    EXPECT_EQ(noParsers.GetScreenspaceName(), L"menu");
    EXPECT_EQ(noParsers.screenspace_index, 1);
    EXPECT_TRUE(noParsers.GetCreatedAt().empty());

    SetStack({});
    CheckCapture capture;
    const CLocation emptyStack;
    EXPECT_TRUE(emptyStack.GetScreenspaceName().empty());
    EXPECT_EQ(emptyStack.screenspace_index, -1);
    EXPECT_EQ(emptyStack.parser_unique_id, -1);
    // Making a location over an empty stack is allowed and leaves the defaults without a failed
    // check.
    EXPECT_EQ(capture.Checks(), 0);
}

// No fixture here, so there is no core to ask; construction must still work and leave the
// defaults.
TEST(Location, WithoutSystemVariablesKeepsItsDefaults)
{
    CheckCapture capture;
    const CLocation location;
    EXPECT_TRUE(location.GetScreenspaceName().empty());
    EXPECT_EQ(location.screenspace_index, -1);
    EXPECT_EQ(location.parser_unique_id, -1);
    EXPECT_TRUE(location.GetCreatedAt().empty());
    EXPECT_EQ(capture.Checks(), 0);
}

TEST(Location, SaveAndLoadKeepAllFourMembers)
{
    CLocation location;
    // The umlaut shows that the name survives the conversion to the document's text and back.
    location.screenspace_name = L"menü";
    location.screenspace_index = -1;
    location.parser_unique_id = -1;
    location.created_at = L"temp. line: bg sky";

    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    location.SaveToData(components);
    const pugi::xml_node element = components.child("CLocation");
    std::string order;
    for (const pugi::xml_attribute attribute : element.attributes())
        order += std::string(attribute.name()) + " ";
    // The order of the attributes is fixed by this text; the blank at its end comes from the loop.
    EXPECT_EQ(order, "screenspace_name screenspace_index parser_unique_id created_at ");

    const std::unique_ptr<CLocation> loaded = CLocation::CreateFromData(element);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->screenspace_name, location.screenspace_name);
    EXPECT_EQ(loaded->screenspace_index, -1);
    EXPECT_EQ(loaded->parser_unique_id, -1);
    EXPECT_EQ(loaded->created_at, location.created_at);
    EXPECT_TRUE(*loaded == location);

    // Missing attributes read as empty and 0.
    pugi::xml_document bare;
    const std::unique_ptr<CLocation> fromBare = CLocation::CreateFromData(bare.append_child("CLocation"));
    ASSERT_TRUE(fromBare);
    EXPECT_TRUE(fromBare->screenspace_name.empty());
    // Not the -1 of a fresh location: an element without attributes loads as index 0 and parser id
    // 0.
    EXPECT_EQ(fromBare->screenspace_index, 0);
    EXPECT_EQ(fromBare->parser_unique_id, 0);

    CheckCapture capture;
    // An element of another name gives null and one failed check.
    EXPECT_FALSE(CLocation::CreateFromData(bare.append_child("CTransform")));
    EXPECT_EQ(capture.Checks(), 1);
}

}  // namespace
}  // namespace zav
