// Save slots and loads on a headless engine: the slot document and its check line, refused and
// damaged slots that leave the game as it was, objects a load leaves out, the GLOBAL and SYSTEM
// variables and the pointer across a load, the player's queued load with its event, and the
// rollback points with the backlog's jumps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <sys/stat.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Fnv1a.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"
#include "Support/GameSnapshot.h"
#include "Support/LogCapture.h"
#include "Support/PointerHost.h"
#include "Support/ScriptHost.h"
#include "Support/SignedSave.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::GameSnapshot;
using Testing::ScriptHost;

// Three text-free lines to read, then a wait at the end of each group.
constexpr const char* kScript =
    "datavar d = 1\n"
    "var s = \"one\"\n"
    "rollback_point\n"
    "wait\n"
    "datavar d = 2\n"
    "rollback_point\n"
    "wait\n"
    "datavar d = 3\n"
    "rollback_point\n"
    "wait\n"
    "datavar d = 4\n";

bool StartAndRead(ScriptHost& host, const std::string& script, int steps = 3)
{
    if (!host.Start(script))
        return false;
    host.Steps(steps);
    return true;
}

std::string SlotText(const ScriptHost& host, int slot)
{
    host.AwaitSaveWrites();
    return host.engine.user.Read(fmt::format("SaveData/saveslot{}.xml", slot)).value_or("");
}

CGameStateMgr& Mgr() { return CGameStateMgr::GetInstance(); }

std::vector<std::string> TopElements(const std::string& text)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str()));
    std::vector<std::string> names;
    for (const pugi::xml_node& node : doc.children())
        if (node.type() == pugi::node_element)
            names.emplace_back(node.name());
    return names;
}

TEST(GameStateMgrSave, ASlotHoldsTheTenElementsInOrderAndEndsWithItsCheckLine)
{
    // A player's game: the slot is scrambled under ".mcdat" and reads back through the loader.
    {
        ScriptHost::Options options;
        options.devSettings = false;
        ScriptHost host(options);
        ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
        ASSERT_EQ(host.Run(L"save 3"), CommandResult::success) << host.Log();
        host.AwaitSaveWrites();
        const std::optional<std::string> scrambled = host.engine.user.Read("SaveData/saveslot3.mcdat");
        ASSERT_TRUE(scrambled);
        EXPECT_EQ(scrambled->find("<CParserMgr"), std::string::npos);
        EXPECT_FALSE(host.engine.user.Read("SaveData/saveslot3.png"));
        EXPECT_FALSE(host.engine.user.Read("SaveData/saveslot3.xml"));
        // Only the player's own account reads it.
        struct stat info {};
        ASSERT_EQ(::stat(host.engine.user.Full("SaveData/saveslot3.mcdat").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        pugi::xml_document doc;
        EXPECT_TRUE(NHelperXML::LoadFile_FromWriteDirectory(doc, NFilepath(L"SaveData/saveslot3.xml")));
        EXPECT_TRUE(NHelperXML::childNamed(doc, L"SysVars"));
    }
    // A developer's game: plain text, so the order and the check line can be read.
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
    ASSERT_EQ(host.Run(L"save 3"), CommandResult::success) << host.Log();
    const std::string text = SlotText(host, 3);
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> expected = {"Info",           "CParserMgr", "TextTables",  "Entities",
                                               "CTweenMgr",      "CColliderMgr", "CPathfinderMgr", "CInputMgr",
                                               "SysEntities",    "SysVars"};
    EXPECT_EQ(TopElements(text), expected);
    const size_t at = text.rfind("<!--zavren-sign ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text, Testing::SignedSaveText(host.engine.user, text.substr(0, at)));
    // Each saved parser carries the fingerprint of its script.
    EXPECT_NE(text.find("script_check=\""), std::string::npos);
}

TEST(GameStateMgrSave, SlotAndSizeArgumentsOfSave)
{
    struct Case {
        const wchar_t* line;
        CommandResult result;
        std::optional<int> slotWritten;
    };
    const Case cases[] = {
        {L"save -1", CommandResult::error_invalid_input, std::nullopt},
        {L"save 1.7", CommandResult::success, 1},
        {L"save 2 320", CommandResult::success, 2},
        {L"save 4 0 0", CommandResult::success, 4},
        {L"save 5 5000 10", CommandResult::error_invalid_input, std::nullopt},
        {L"save x", CommandResult::error_invalid_input, std::nullopt},
    };
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "wait 10000\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        EXPECT_EQ(host.Run(c.line), c.result) << host.Log();
        if (c.slotWritten) {
            EXPECT_FALSE(SlotText(host, *c.slotWritten).empty());
            // None of these asks for a picture the headless host could not draw.
            EXPECT_FALSE(host.engine.user.Read(fmt::format("SaveData/saveslot{}.png", *c.slotWritten)));
        }
    }
    EXPECT_FALSE(host.engine.user.Read("SaveData/saveslot5.xml"));
}

TEST(GameStateMgrSave, AFailedSaveLeavesThePreviousSlotByteForByte)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    const std::string before = SlotText(host, 1);
    // An older picture of the slot, from a save that had one.
    host.engine.user.Write("SaveData/saveslot1.png", "old picture");

    ASSERT_EQ(host.Run(L"datavar d = 2"), CommandResult::success);
    CGameStateMgr::SetSaveWriteGateForTests([] { return false; });
    EXPECT_EQ(host.Run(L"save 1"), CommandResult::failure_error_handled);
    CGameStateMgr::SetSaveWriteGateForTests({});
    EXPECT_EQ(SlotText(host, 1), before);
    EXPECT_EQ(host.engine.user.Read("SaveData/saveslot1.png").value_or(""), "old picture");
    EXPECT_EQ(host.Core().engineState, EngineState::normal);

    // A save without a picture takes the older one away: it showed another save's scene.
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    EXPECT_NE(SlotText(host, 1), before);
    EXPECT_FALSE(host.engine.user.Read("SaveData/saveslot1.png"));
}

TEST(GameStateMgrSave, TheSaveLineReturnsBeforeItsFilesAreWrittenAndWhatReadsTheSlotNextSeesThem)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    const std::string first = SlotText(host, 1);
    const auto onDisk = [&host] { return host.engine.user.Read("SaveData/saveslot1.xml").value_or(""); };

    // The worker is kept busy while the next save is asked for.
    std::promise<void> release;
    // Lets the worker go however the test ends.
    struct Release {
        explicit Release(std::promise<void>& held) : promise(held) {}
        ~Release() { promise.set_value(); }
        std::promise<void>& promise;
    };
    std::optional<Release> released(std::in_place, release);
    const std::shared_future<void> busy = release.get_future().share();
    Mgr().GetSaveWriter().Queue({}, [busy] {
        busy.wait();
        return true;
    });
    ASSERT_EQ(host.Run(L"datavar d = 2"), CommandResult::success);
    const int completed = host.LogCount("SAVE COMPLETE");
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
    EXPECT_TRUE(Mgr().GetSaveWriter().IsBeingWritten(L"/savedata/saveslot1"));
    EXPECT_EQ(onDisk(), first);
    // Said when the files are written, not when they are queued.
    EXPECT_EQ(host.LogCount("SAVE COMPLETE"), completed);

    // The next lines: the slot exists and loads as the save just made, once its files are in place.
    ASSERT_EQ(host.Run(L"datavar d = 3"), CommandResult::success);
    released.reset();
    EXPECT_EQ(host.Run(L"load 1"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.VarText(L"d"), "2");
    EXPECT_NE(onDisk(), first);
    EXPECT_EQ(host.LogCount("SAVE COMPLETE"), completed + 1);

    // The engine's close writes the global data last, after every save queued before it.
    ASSERT_EQ(host.Run(L"datavar d = 4"), CommandResult::success);
    const std::string second = onDisk();
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    ASSERT_TRUE(Mgr().saveGlobalData(true));
    EXPECT_FALSE(Mgr().GetSaveWriter().IsBeingWritten(L"/savedata/saveslot1"));
    EXPECT_NE(onDisk(), second);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// A write that fails is one error naming the slot and the reason, and no "SAVE COMPLETE"; the slot's
// next reader is told what the slot holds only where its save really failed. The global data, which
// holds the read lines, is written after the slot: its failure fails the save, the slot holds it.
TEST(GameStateMgrSave, AFailedWriteIsOneErrorNamingTheSlotAndTheReason)
{
    struct Row {
        const char* what;
        const char* folder;
        const char* error;
        const char* told;
        bool slotHoldsTheSave;
    };
    const Row rows[] = {
        {"a slot never saved, a folder where its document goes", "SaveData/saveslot2.xml",
         "save failed: slot '/savedata/saveslot2' could not be written (its document: Is a directory); the slot holds "
         "no save",
         "the last save of slot '/savedata/saveslot2' could not be written; the slot holds no save", false},
        {"a folder where the global data goes", "SaveData/test_global0.xml",
         "save failed: slot '/savedata/saveslot2' is written, but the global data could not be (Is a directory)",
         nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptHost host;
        ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
        host.AwaitSaveWrites();
        host.engine.user.MakeDir(row.folder);
        host.ClearLog();
        EXPECT_EQ(host.Run(L"save 2"), CommandResult::success) << host.Log();
        host.AwaitSaveWrites();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        EXPECT_EQ(host.LogCount(row.error), 1) << host.Log();
        EXPECT_EQ(host.LogCount("SAVE COMPLETE"), 0) << host.Log();
        // The slot's next save replaces it without a word of the failed one, which is told to readers.
        EXPECT_EQ(host.Run(L"save 2"), CommandResult::success) << host.Log();
        EXPECT_EQ(host.LogCount("(warning)"), 0) << host.Log();
        host.AwaitSaveWrites();
        EXPECT_EQ(host.Run(L"var there = zeSaveExists(2)"), CommandResult::success);
        EXPECT_EQ(host.LogCount("could not be written; the slot holds"), row.told ? 1 : 0) << host.Log();
        if (row.told) {
            EXPECT_EQ(host.LogCount(row.told), 1) << host.Log();
        }
        if (row.slotHoldsTheSave) {
            EXPECT_NE(SlotText(host, 2).find("<SysVars"), std::string::npos);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(host.engine.user.Full("SaveData/saveslot2.xml")));
        }
    }
}

TEST(GameStateMgrSave, ASaveWhileAOneShotSoundPlaysSucceedsWithoutIt)
{
    ScriptHost host;
    host.WriteFile("Data/SFX/click.wav",
                   Testing::ToneBytes(Testing::Tone{.format = Testing::AudioFormat::Wav16(), .seconds = 5.0}));
    ASSERT_TRUE(StartAndRead(host, "wait 10000\n"));
    ASSERT_EQ(host.RunFetched(L"soundEffect click click.wav"), CommandResult::success) << host.Log();
    ASSERT_TRUE(CObjHelper::getObjWithName(L"click"));
    EXPECT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
    const std::string text = SlotText(host, 1);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("name=\"click\""), std::string::npos);
}

// What each damaged slot does to the slot file of a saved game.
struct DamageCase {
    const char* what;
    std::function<void(ScriptHost&)> damage;
    const char* reason;
};

TEST(GameStateMgrLoad, ADamagedOrUnloadableSlotIsRefusedAndTheGameStaysAsItWas)
{
    const std::string script = "datavar d = 1\nvar s = \"one\"\nempty keep 10 20 5\n"
                               "textbox msg 10 10 81 300 100 DejaVuSans.ttf 16\nwait 10000\nline five\n";
    const auto scrambledSlot = [](ScriptHost& host) { return host.engine.user.Read("SaveData/saveslot1.mcdat").value(); };
    // The slot's text before its signature, changed and written back as change gives it.
    const auto rewrite = [&](ScriptHost& host, const std::function<std::string(const std::string&)>& change) {
        std::string bytes = scrambledSlot(host);
        ScrambleBuffer(bytes, -1, GetScrambleKey());
        std::string rewritten = change(bytes.substr(0, bytes.rfind("<!--zavren-sign ")));
        ScrambleBuffer(rewritten, -1, GetScrambleKey());
        host.engine.user.Write("SaveData/saveslot1.mcdat", rewritten);
    };
    // The first `from` after `after` in the slot's text becomes `to`; the slot is signed again.
    const auto resigned = [&](const std::string& after, const std::string& from, const std::string& to) {
        return [&rewrite, after, from, to](ScriptHost& host) {
            rewrite(host, [&](const std::string& body) {
                std::string changed = body;
                const size_t at = changed.find(from, changed.find(after));
                EXPECT_NE(at, std::string::npos) << from;
                if (at != std::string::npos)
                    changed.replace(at, from.size(), to);
                return Testing::SignedSaveText(host.engine.user, changed);
            });
        };
    };
    Testing::TempGameDir elsewhere;
    const std::string notMine = "save was not made by this player: '/savedata/saveslot1.xml'";
    const DamageCase cases[] = {
        {"cut to half its bytes",
         [&](ScriptHost& host) {
             const std::string bytes = scrambledSlot(host);
             host.engine.user.Write("SaveData/saveslot1.mcdat", bytes.substr(0, bytes.size() / 2));
         },
         "missing or unreadable"},
        {"one byte changed",
         [&](ScriptHost& host) {
             std::string bytes = scrambledSlot(host);
             bytes[bytes.size() / 3] ^= 0x20;
             host.engine.user.Write("SaveData/saveslot1.mcdat", bytes);
         },
         "missing or unreadable"},
        {"emptied", [](ScriptHost& host) { host.engine.user.Write("SaveData/saveslot1.mcdat", ""); },
         "missing or unreadable"},
        {"a folder in its place",
         [](ScriptHost& host) {
             host.engine.user.Remove("SaveData/saveslot1.mcdat");
             host.engine.user.MakeDir("SaveData/saveslot1.mcdat");
         },
         "missing or unreadable"},
        {"main script deleted", [](ScriptHost& host) { host.engine.game.Remove("Data/Scripts/main.txt"); },
         "is missing"},
        {"read line past the end of the shortened script",
         [](ScriptHost& host) { host.WriteScript("main.txt", "datavar d = 1\n"); }, "the save reads on at line"},
        {"forged: the plain fingerprint anyone can compute",
         [&](ScriptHost& host) {
             rewrite(host, [](const std::string& body) {
                 return body + fmt::format("<!--zavren-check {} {}-->", body.size(), CoreUtility::Fnv1a64Hex(body));
             });
         },
         notMine.c_str()},
        {"moved from another write folder",
         [&](ScriptHost& host) {
             rewrite(host, [&](const std::string& body) { return Testing::SignedSaveText(elsewhere, body); });
         },
         "save is damaged, or was not made by this player: '/savedata/saveslot1.xml'"},
        {"a saved value of no value kind", resigned("<vnvar name=\"d\"", "type=\"4\"", "type=\"12\""),
         "saved variable 'd' cannot be read: <value type=\"12\"> is no value type"},
        {"a saved list without its elements", resigned("<vnvar name=\"d\"", "type=\"4\"", "type=\"9\""),
         "saved variable 'd' cannot be read: a list <value> without its <list_content>"},
        // Non-numbers where the engine saves numbers: damaged content, whatever signed it.
        {"a read line that is no number", resigned("script_filepath=", "readlineno=\"", "readlineno=\"nan\" was=\""),
         "the slot is damaged: "},
        {"a position that is no number", resigned("name=\"keep\"", "<xyr x=\"", "<xyr x=\"nan\" was=\""),
         "x=\"nan\"> is no number"},
        {"a position at minus infinity", resigned("name=\"keep\"", "<xyr x=\"", "<xyr x=\"-inf\" was=\""),
         "x=\"-inf\"> is no number"},
        {"a position beyond any float", resigned("name=\"keep\"", "<xyr x=\"", "<xyr x=\"1e400\" was=\""),
         "x=\"1e400\"> is no number"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost::Options options;
        options.devSettings = false;
        ScriptHost host(options);
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host.Start(script));
        // The headless host leaves fonts to the text commands.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host.Log();
        ASSERT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
        host.AwaitSaveWrites();
        ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
        ASSERT_EQ(host.Run(L"datavar d = 9"), CommandResult::success);
        const GameSnapshot before = GameSnapshot::Take();
        const size_t points = Mgr().RollbackCheckpoints().size();
        c.damage(host);
        host.ClearLog();

        EXPECT_EQ(host.Run(L"load 1"), CommandResult::failure_error_handled);
        EXPECT_EQ(host.LogCount("load failed. slot: '/savedata/saveslot1': "), 1) << host.Log();
        EXPECT_NE(host.Log().find(c.reason), std::string::npos) << host.Log();
        EXPECT_EQ(host.Log().find("FAILED CHECK"), std::string::npos) << host.Log();
        EXPECT_TRUE(GameSnapshot::Same(before, GameSnapshot::Take()));
        EXPECT_EQ(Mgr().RollbackCheckpoints().size(), points);
        EXPECT_EQ(host.Core().engineState, EngineState::normal);
        CObjTypeRegistry::RegisterEngineReaders();
    }
}

TEST(GameStateMgrLoad, APlainSlotMissingElementsAndAReaderFailingAfterTheTeardownAreRefused)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nempty keep 10 20 5\nwait 10000\n"));
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"save 2"), CommandResult::success);
    ASSERT_EQ(host.Run(L"datavar d = 9"), CommandResult::success);
    const GameSnapshot before = GameSnapshot::Take();

    // A developer slot cut to its first five elements, with a check line that matches what is left.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(SlotText(host, 1).c_str()));
    int kept = 0;
    for (pugi::xml_node node = doc.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_element && ++kept > 5)
            doc.remove_child(node);
        node = next;
    }
    ASSERT_TRUE(NHelperXML::SaveFile(doc, NFilepath(L"SaveData/saveslot1.xml")));
    host.ClearLog();
    EXPECT_EQ(host.Run(L"load 1"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("load failed. slot: '/savedata/saveslot1': "), 1) << host.Log();
    EXPECT_NE(host.Log().find("\"CColliderMgr\" 0 times"), std::string::npos) << host.Log();
    EXPECT_TRUE(GameSnapshot::Same(before, GameSnapshot::Take()));

    // A reader that passes the check but fails once the old state is gone: the old state comes back.
    const std::string intact = SlotText(host, 2);
    ASSERT_TRUE(doc.load_string(intact.c_str()));
    doc.child("CColliderMgr").append_child("NoSuchEntry");
    ASSERT_TRUE(NHelperXML::SaveFile(doc, NFilepath(L"SaveData/saveslot2.xml")));
    host.ClearLog();
    EXPECT_EQ(host.Run(L"load 2"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("load failed. slot: '/savedata/saveslot2': "), 1) << host.Log();
    EXPECT_NE(host.Log().find("the collision state could not be restored"), std::string::npos) << host.Log();
    EXPECT_TRUE(GameSnapshot::Same(before, GameSnapshot::Take()));
    EXPECT_EQ(host.Core().engineState, EngineState::normal);

    // The engine goes on as normal: the slot as it was saved loads now.
    host.engine.user.Write("SaveData/saveslot2.xml", intact);
    EXPECT_EQ(host.Run(L"load 2"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.VarText(L"d"), "1");
}

// The developer slot 1 with the first `from` after `after` changed to `to`, signed again.
void RewriteSlot(ScriptHost& host, const std::string& after, const std::string& from, const std::string& to)
{
    std::string text = SlotText(host, 1);
    const size_t at = text.find(from, text.find(after));
    ASSERT_NE(at, std::string::npos) << from << "\n" << text;
    text.replace(at, from.size(), to);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    ASSERT_TRUE(NHelperXML::SaveFile(doc, NFilepath(L"SaveData/saveslot1.xml")));
}

struct UnrebuildableCase {
    const char* what;
    // Makes the object and sets d to 1; the object can still be saved afterwards.
    std::vector<std::wstring> lines;
    // Takes away what the object's reader needs, after the save.
    std::function<void(ScriptHost&)> spoil;
    // The kind and name that the one error gives.
    const char* named;
};

// The reader gives nothing: the object is left out with one error, and everything else loads.
TEST(GameStateMgrLoad, AnObjectThatCannotBeRebuiltIsLeftOutWithOneErrorAndTheLoadGoesOn)
{
    const UnrebuildableCase cases[] = {
        {"a trackbar whose variable is gone",
         {L"datavar v = 40", L"trackbar t knob.png 100 300 90 horizontal 200 v 0 100", L"datavar d = 1",
          L"eraseVars v"},
         nullptr, "trackbar 't'"},
        {"a looping sound whose file is gone",
         {L"soundEffect s loop.wav repeat", L"datavar d = 1"},
         [](ScriptHost& host) {
             // The sound stays in memory in this process: the slot names a file that is not there.
             std::string text = SlotText(host, 1);
             const size_t at = text.find("/sfx/loop.wav");
             ASSERT_NE(at, std::string::npos) << text;
             text.replace(at, 13, "/sfx/gone.wav");
             pugi::xml_document doc;
             ASSERT_TRUE(doc.load_string(text.c_str()));
             ASSERT_TRUE(NHelperXML::SaveFile(doc, NFilepath(L"SaveData/saveslot1.xml")));
         },
         "sound_effect 's'"},
        {"an object of a kind without a reader",
         {L"empty e 10 20 5", L"datavar d = 1"},
         [](ScriptHost&) { CObjTypeRegistry::Unregister(NType::empty); },
         "object 'e' is of a kind (empty) that cannot be loaded"},
        {"an object holding a component without a reader",
         {L"empty e 10 20 5", L"datavar d = 1"},
         [](ScriptHost& host) { RewriteSlot(host, "name=\"e\"", "<components>", "<components><CFromANewerGame />"); },
         "object 'e' holds a component ('CFromANewerGame') that cannot be loaded"},
        {"a background whose image is gone",
         {L"bg back knob.png", L"datavar d = 1"},
         [](ScriptHost& host) { RewriteSlot(host, "name=\"back\"", "anim_name=\"knob.png\"", "anim_name=\"gone.png\""); },
         "object 'back' shows an image that is missing: '/images/gone.png'"},
        {"a background whose image lies outside the game",
         {L"bg back knob.png", L"datavar d = 1"},
         [](ScriptHost& host) {
             RewriteSlot(host, "name=\"back\"", "anim_name=\"knob.png\"", "anim_name=\"../../../../etc/hostname\"");
         },
         "object 'back' shows an image outside the game folder"},
    };
    ASSERT_TRUE(CObjTypeRegistry::Find(NType::empty));
    const CObjTypeRegistry::Reader emptyReader = *CObjTypeRegistry::Find(NType::empty);
    for (const UnrebuildableCase& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::PointerHost host;
        host.WriteImage("knob.png", 20, 20, {0, 255, 0, 255});
        host.WriteFile("Data/SFX/loop.wav",
                       Testing::ToneBytes(Testing::Tone{.format = Testing::AudioFormat::Wav16(), .seconds = 5.0}));
        ASSERT_TRUE(host.StartSized("wait 10000\n"));
        for (const std::wstring& line : c.lines)
            ASSERT_EQ(host.RunFetched(line), CommandResult::success) << host.Log();
        ASSERT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
        ASSERT_EQ(host.Run(L"datavar d = 9"), CommandResult::success);
        if (c.spoil)
            c.spoil(host);
        host.ClearLog();

        EXPECT_EQ(host.Run(L"load 1"), CommandResult::success);
        const std::string log = host.Log();
        EXPECT_EQ(host.VarText(L"d"), "1");
        int naming = 0;
        for (const std::string& error : Testing::ErrorLines(log))
            naming += error.find(c.named) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1) << log;
        EXPECT_EQ(log.find("load failed"), std::string::npos) << log;
        EXPECT_EQ(log.find("FAILED CHECK"), std::string::npos) << log;
        EXPECT_EQ(host.Core().engineState, EngineState::normal);
        if (!CObjTypeRegistry::Find(NType::empty))
            CObjTypeRegistry::Register(NType::empty, emptyReader);
    }
}

// A game update that renames a font must not cost the player the slot: the box comes back with its
// text and place in the game's first font, after one warning naming the font that is gone.
TEST(GameStateMgrLoad, ATextBoxWhoseFontIsGoneLoadsInTheGamesFirstFontWithOneWarning)
{
    ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(host.Start("datavar d = 1\ntextbox msg 10 10 81 300 100 DejaVuSans.ttf 16\nwait 10000\n"));
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host.Log();
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
    ASSERT_EQ(host.Run(L"datavar d = 9"), CommandResult::success);
    RewriteSlot(host, "name=\"msg\"", "fontName=\"/fonts/dejavusans.ttf\"", "fontName=\"/fonts/renamed.ttf\"");
    host.ClearLog();

    EXPECT_EQ(host.Run(L"load 1"), CommandResult::success) << host.Log();
    const std::string log = host.Log();
    EXPECT_EQ(host.VarText(L"d"), "1");
    EXPECT_EQ(host.LogCount("the saved text box 'msg' names a font that is missing: '/fonts/renamed.ttf'; it loads "
                            "with 'DejaVuSans.ttf'"),
              1)
        << log;
    EXPECT_TRUE(Testing::ErrorLines(log).empty()) << log;
    const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetState().GetFontPath().GetFilepathFromTop(), L"/fonts/dejavusans.ttf");
}

TEST(GameStateMgrLoad, AScriptChangedAboveItsSavedLineLoadsWithAWarningAndReadsOnThere)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait\ndatavar d = 2\nwait\n"));
    const int32_t savedLine = host.Main()->readlineno;
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    host.WriteScript("main.txt", "datavar d = 5\nwait\ndatavar d = 7\nwait\n");
    host.ClearLog();
    ASSERT_EQ(host.Run(L"load 1"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.LogCount("script '/scripts/main.txt' changed since the save; reading on at line"), 1) << host.Log();
    EXPECT_EQ(host.Main()->readlineno, savedLine);
    EXPECT_EQ(host.VarText(L"d"), "1");
    host.Run(L"continueRead");
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"d"), "7");
}

// However many parsers read changed scripts, the slot says so once.
TEST(GameStateMgrLoad, ManyParsersOnChangedScriptsGiveOneWarning)
{
    // Each script calls the next and waits there: a stack of parsers, each reading its own script.
    constexpr int kDepth = 100;
    const auto sub = [](int i, const char* head) {
        return fmt::format("{}\n{}wait\n", head,
                           i + 1 < kDepth ? fmt::format("script sub{}.txt\n", i + 1) : "SystemLog \"deepest\"\n");
    };
    ScriptHost host;
    for (int i = 0; i < kDepth; ++i)
        host.WriteScript(fmt::format("sub{}.txt", i), sub(i, "// as saved"));
    ASSERT_TRUE(host.Start("script sub0.txt\nwait\n"));
    ASSERT_TRUE(host.StepUntil([&host] { return host.LogCount("deepest") > 0; })) << host.Log();
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    for (int i = 0; i < kDepth; ++i)
        host.WriteScript(fmt::format("sub{}.txt", i), sub(i, "// changed since"));
    host.ClearLog();
    ASSERT_EQ(host.Run(L"load 1"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.LogCount("changed since the save"), 1) << host.Log();
    EXPECT_EQ(host.LogCount(fmt::format(" ({} more parsers read scripts that changed)\n", kDepth - 1)), 1) << host.Log();
}

// A rollback keeps the script's check with the script it read; an edit on disk after that is still
// seen, even one that keeps the script's length.
TEST(GameStateMgrRollback, AScriptChangedOnDiskAfterEarlierRollbacksIsSeenAsChanged)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait\ndatavar d = 2\nwait\n"));
    const int32_t savedLine = host.Main()->readlineno;
    ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    const auto rollBack = [&] {
        // Somewhere else in the script, so the point is one to go back to.
        host.Main()->readlineno = savedLine + 1;
        host.ClearLog();
        ASSERT_EQ(host.Run(L"rollback"), CommandResult::success) << host.Log();
        EXPECT_EQ(host.Main()->readlineno, savedLine);
    };
    for (int unchanged = 0; unchanged < 2; ++unchanged) {
        rollBack();
        EXPECT_EQ(host.LogCount("changed since the save"), 0) << host.Log();
    }
    host.WriteScript("main.txt", "datavar d = 5\nwait\ndatavar d = 7\nwait\n");
    rollBack();
    EXPECT_EQ(host.LogCount("script '/scripts/main.txt' changed since the save; reading on at line"), 1) << host.Log();
    host.Run(L"continueRead");
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"d"), "7");
}

TEST(GameStateMgrLoad, ALoadOrARollbackKeepsTheGlobalAndSystemVariablesAndThePointer)
{
    for (const bool rollback : {false, true}) {
        SCOPED_TRACE(rollback ? "rollback" : "load");
        ScriptHost host;
        ASSERT_TRUE(StartAndRead(host, "globalvar g = 1\nsystemvar vn_sysTextSpeed = 10\nwait 10000\n"));
        CInputMgr::GetInstance().SetMouseZavPosition({11.0f, 22.0f});
        ASSERT_EQ(host.Run(rollback ? L"rollback_point" : L"save 1"), CommandResult::success);
        ASSERT_EQ(host.RunAll({L"globalvar g = 2", L"systemvar vn_sysTextSpeed = 42"}), CommandResult::success);
        CInputMgr::GetInstance().SetMouseZavPosition({33.0f, 44.0f});
        // Somewhere else in the script, so the point is one to go back to.
        host.Main()->readlineno += 1;
        ASSERT_EQ(host.Run(rollback ? L"rollback" : L"load 1"), CommandResult::success) << host.Log();
        EXPECT_EQ(host.VarText(L"g"), "2");
        EXPECT_EQ(host.VarText(L"vn_sysTextSpeed"), "42");
        // The pointer is where the player's mouse is, not where it was at the save.
        EXPECT_EQ(CInputMgr::GetInstance().GetMouseZavPosition(), CoreMath::Vector2f(33.0f, 44.0f));
    }

    // After deleteglobalinfo a forced global save writes no g.
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "globalvar g = 1\nwait 10000\n"));
    ASSERT_TRUE(Mgr().saveGlobalData(true));
    ASSERT_EQ(host.Run(L"deleteglobalinfo"), CommandResult::success);
    ASSERT_TRUE(Mgr().saveGlobalData(true));
    EXPECT_EQ(host.engine.user.Read("SaveData/test_global0.xml").value_or("").find("name=\"g\""), std::string::npos);
}

TEST(GameStateMgrLoad, ThePlayersLoadIsQueuedThenHoldsDrawingAndInputUntilTheLoadEvent)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
    // The event table is saved with the game.
    CVNLayerMgr::GetInstance().SetScriptEvent(L"load", 1, L"SystemLog \"load event\"");
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    ASSERT_EQ(host.Run(L"datavar d = 2"), CommandResult::success);
    host.Core().app_type = 1;
    host.ClearLog();

    EXPECT_EQ(host.Run(L"load 1 | SystemLog \"after\""), CommandResult::success);
    // The line goes on first; the load waits for the event-function pass, whatever is cleared.
    EXPECT_EQ(host.Core().engineState, EngineState::loading);
    EXPECT_EQ(host.VarText(L"d"), "2");
    CoreMgr::GetInstance().ClearEventFunctions({});
    // A second load in the same step is refused with one line and no failed check.
    EXPECT_EQ(host.Run(L"load 1"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("load refused: a load is already pending. slot: '/savedata/saveslot1'"), 1);
    host.Step();
    const std::string log = host.Log();
    EXPECT_LT(log.find("after"), log.find("\nLOAD STARTED")) << log;
    EXPECT_EQ(host.LogCount("check failed"), 0) << log;
    EXPECT_EQ(host.VarText(L"d"), "1");
    EXPECT_FALSE(host.Sys().allow_render.getCurVal());
    const bool* locked = host.Sys().input_locked.getCurVal().find();
    EXPECT_TRUE(locked && *locked);
    host.Steps(2);
    EXPECT_EQ(host.LogCount("\nload event\n"), 1) << host.Log();
    EXPECT_EQ(host.Core().engineState, EngineState::normal);
    // A slot load empties the rollback points once it has succeeded.
    EXPECT_TRUE(Mgr().RollbackCheckpoints().empty());
}

// The load event is a line the slot carries: one whose Lua never ends is stopped as any run is, and
// the game goes on from the loaded point.
TEST(GameStateMgrLoad, ALoadEventWhoseLuaNeverEndsIsStoppedAndTheLoadedGameGoesOn)
{
    using namespace std::chrono_literals;
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "datavar d = 1\nwait 10000\n"));
    CExternScriptMgr::GetInstance().SetRunLimitsForTests(50ms, CExternScriptMgr::kDefaultMemoryBytes);
    CVNLayerMgr::GetInstance().SetScriptEvent(L"load", 1,
                                              L"lua while true do pcall(function() while true do end end) end");
    ASSERT_EQ(host.Run(L"save 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"datavar d = 2"), CommandResult::success);
    host.Core().app_type = 1;
    host.ClearLog();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Run(L"load 1"), CommandResult::success);
    host.Steps(3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms + 1s);
    EXPECT_EQ(host.LogCount("lua run stopped: longer than 0.05 s"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
    EXPECT_EQ(host.VarText(L"d"), "1");
    EXPECT_EQ(host.Core().engineState, EngineState::normal);
    EXPECT_EQ(host.Run(L"lua zeLog('next ' .. 'line')"), CommandResult::success);
    EXPECT_EQ(host.LogCount("next line"), 1) << host.Log();
}

TEST(GameStateMgrRollback, PointsAtReadLinesThreeSixAndNineStepBackOneAtATime)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, kScript, 2));
    const auto lines = [] {
        std::vector<std::wstring> names;
        for (const RollbackInfo& info : CGameStateMgr::GetInstance().RollbackCheckpoints())
            names.push_back(info.name);
        return names;
    };
    const auto name = [](int line) { return fmt::format(L"/_rollback_scripts/main.txt_{}", line); };
    // Read on past the first two waits.
    for (int i = 0; i < 2; ++i) {
        host.Run(L"continueRead");
        host.Steps(2);
    }
    ASSERT_EQ(lines(), (std::vector<std::wstring>{name(9), name(6), name(3)})) << host.Log();
    EXPECT_EQ(host.Main()->readlineno, 10);

    ASSERT_EQ(host.Run(L"rollback"), CommandResult::success) << host.Log();
    EXPECT_EQ(host.Main()->readlineno, 9);
    EXPECT_EQ(host.VarText(L"d"), "3");
    EXPECT_EQ(lines(), (std::vector<std::wstring>{name(9), name(6), name(3)}));
    ASSERT_EQ(host.Run(L"rollback"), CommandResult::success);
    EXPECT_EQ(host.Main()->readlineno, 6);
    EXPECT_EQ(host.VarText(L"d"), "2");
    EXPECT_EQ(lines(), (std::vector<std::wstring>{name(6), name(3)}));

    // A dropped point cannot be rolled back to, and nothing changes.
    host.ClearLog();
    EXPECT_FALSE(Mgr().rollback_to_point(name(9)));
    EXPECT_EQ(host.LogCount("rollback point '/_rollback_scripts/main.txt_9' no longer exists"), 1);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{name(6), name(3)}));

    // The limit keeps the newest; 0 keeps all.
    ASSERT_EQ(host.Run(L"rollback_points_max 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    EXPECT_EQ(lines().size(), 3u);
    ASSERT_EQ(host.Run(L"rollback_points_max 2"), CommandResult::success);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{name(6), name(6)}));
    // Only points at the current position: the last one stays and nothing is loaded.
    ASSERT_EQ(host.Run(L"rollback_points_max 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"datavar d = 8"), CommandResult::success);
    ASSERT_EQ(host.Run(L"rollback"), CommandResult::success);
    EXPECT_EQ(host.VarText(L"d"), "8");
    EXPECT_EQ(lines().size(), 1u);

    // Outside gameplay mode the points never outlive a step.
    host.Core().gameplaymode = false;
    host.Step();
    EXPECT_TRUE(lines().empty());
}

// Each point's name goes to the backlog with the next line it records; the backlog's jump button
// hands that name back, and the rollback drops the newer points and keeps the older ones.
TEST(GameStateMgrRollback, APointsNameGoesToTheBacklogAndAJumpThereKeepsThePointsBeforeIt)
{
    ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(host.Start(kScript));
    // The headless host leaves fonts to the text commands, and its entities hold no backlog.
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
    ASSERT_EQ(host.RunFetched(L"textbox log 10 10 81 300 160 DejaVuSans.ttf 16"), CommandResult::success)
        << host.Log();
    ASSERT_EQ(host.Run(L"backlogConfig log"), CommandResult::success) << host.Log();
    host.Sys().backlog_jump_active.setCurVal(true);
    // Each line on a display line of its own, so each can hold a jump.
    host.Sys().backlog_new_page_prefix.setCurVal(L"\\n");
    const auto name = [](int line) { return fmt::format(L"/_rollback_scripts/main.txt_{}", line); };
    // The line each wait shows, as its text box would record it.
    for (int wait = 0; wait < 3; ++wait) {
        if (wait > 0)
            host.Run(L"continueRead");
        host.Steps(2);
        ASSERT_TRUE(CoreHelper::Entities().pBacklog->pushNewLine(fmt::format(L"line {}", wait), true)) << host.Log();
    }
    std::vector<std::wstring> jumps;
    for (const auto& [line, jump] : CoreHelper::Entities().pBacklog->GetJumpPoints())
        jumps.push_back(jump);
    ASSERT_EQ(jumps, (std::vector<std::wstring>{name(3), name(6), name(9)}));

    ASSERT_TRUE(Mgr().rollback_to_point(jumps[1])) << host.Log();
    EXPECT_EQ(host.Main()->readlineno, 6);
    EXPECT_EQ(host.VarText(L"d"), "2");
    std::vector<std::wstring> points;
    for (const RollbackInfo& info : Mgr().RollbackCheckpoints())
        points.push_back(info.name);
    EXPECT_EQ(points, (std::vector<std::wstring>{name(6), name(3)}));
}

TEST(GameStateMgrRollback, ThePlayersRollbackIsQueuedTakesTheLoadGuardAndRaisesItsEvent)
{
    ScriptHost host;
    ASSERT_TRUE(StartAndRead(host, "wait 10000\nwait\nwait\n"));
    // The event table is saved with the game: registered before the point.
    CVNLayerMgr::GetInstance().SetScriptEvent(L"rollback", 1, L"datavar rolled = 1");
    ASSERT_EQ(host.Run(L"datavar d = 4"), CommandResult::success);
    ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    host.Main()->readlineno += 1;
    ASSERT_EQ(host.Run(L"datavar d = 5"), CommandResult::success);
    ASSERT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    ASSERT_EQ(host.Run(L"datavar d = 6"), CommandResult::success);
    host.Main()->readlineno += 1;
    host.Core().app_type = 1;
    ASSERT_EQ(host.Run(L"rollback"), CommandResult::success);
    EXPECT_EQ(host.Core().engineState, EngineState::loading);
    // A second rollback or a load in the same step is refused: the first would be overwritten.
    EXPECT_EQ(host.Run(L"rollback"), CommandResult::failure_error_handled);
    EXPECT_EQ(Mgr().RollbackCheckpoints().size(), 1u);
    host.Steps(3);
    EXPECT_EQ(host.VarText(L"d"), "5");
    EXPECT_EQ(host.VarText(L"rolled"), "1") << host.Log();
    EXPECT_EQ(host.Core().engineState, EngineState::normal);
}

}  // namespace
}  // namespace zav
