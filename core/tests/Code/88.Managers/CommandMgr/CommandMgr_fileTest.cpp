// Reading the command-definition file: broken and unusual files, and the words of each language.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/89.Misc/Helper.h"
#include "CommandMgrGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

// The five words that the Types section has to list. Leaving one out raises a check, so tests
// about other sections pass them all to keep the check count at zero.
const char* const kReservedTypes =
    "<Type name=\"all\"/><Type name=\"camera\"/><Type name=\"backlog\"/>"
    "<Type name=\"screenspace\"/><Type name=\"screen\"/>";

// Builds a whole definition file around the given fragments. The Types and CmdOptions sections are
// written even when their content is empty, so a test only spells out the entries it is about.
std::string Definitions(const std::string& commands, const std::string& types = kReservedTypes,
                        const std::string& options = "")
{
    return "<?xml version=\"1.0\"?>\n<ScriptStrings><Keywords><Types>" + types + "</Types><CmdOptions>" + options +
           "</CmdOptions></Keywords><Commands>" + commands + "</Commands></ScriptStrings>\n";
}

// Refers to the tables of the current manager, so it needs one to exist, and a reference kept from
// it ends with that manager.
CCommandMgr::Data& Tables() { return CCommandMgr::GetInstance()._data; }

// Looks up by built-in name, whatever word the file gives the command. An unregistered name throws
// from at() and fails the test there.
NCommand& Command(const std::wstring& name) { return *Tables().command_map.at(name); }

// The command that a first token selects by the name map, or none.
std::wstring SelectedBy(const std::wstring& token)
{
    // The whole token is the key, with any suffix included. The prefix map is not asked, so the
    // answer covers named commands only.
    const auto found = Tables().command_equal_map.find(token);
    return found == Tables().command_equal_map.end() ? L"" : found->second->getCommandTokenOrigin();
}

TEST(CommandFileTest, FilesThatCannotBeOpenedStopInit)
{
    struct Case {
        const char* what;
        std::string settings;
        std::string path;
    };
    // The path is what the message must quote. Without a CommandFile setting nothing follows the
    // folder, which leaves "Config/".
    const Case cases[] = {
        {"file missing", Testing::CommandSettingsFile("nosuch.xml"), "Config/nosuch.xml"},
        {"no CommandFile", Testing::CommandSettingsFile(""), "Config/"},
    };
    for (const Case& c : cases) {
        Testing::CommandMgrGame game(Testing::SampleCommandsXml(), c.settings);
        Testing::CheckCapture log;
        EXPECT_FALSE(game.Init()) << c.what;
        EXPECT_EQ(log.Count("CommandFile"), 1) << c.what << log.Text();
        EXPECT_EQ(log.Count("'" + c.path + "'"), 1) << c.what << log.Text();
        EXPECT_EQ(log.Checks(), 1) << c.what << log.Text();
        // Every command is registered all the same.
        EXPECT_EQ(Tables().command_map.size(), 335u) << c.what;
    }
}

TEST(CommandFileTest, TypeWords)
{
    // A word that is neither reserved nor a creating command's name, even one naming another command:
    // the file's error, then the check.
    for (const char* word : {"foo", "wait"}) {
        SCOPED_TRACE(word);
        // All five required words stay in, so the added word is the only thing that can raise the
        // check.
        Testing::CommandMgrGame game(
            Definitions("", std::string(kReservedTypes) + "<Type name=\"" + word + "\"/>"));
        Testing::CheckCapture log;
        EXPECT_FALSE(game.Init());
        EXPECT_EQ(log.Checks(), 1) << log.Text();
        EXPECT_EQ(log.Count(std::string("command definition file 'Config/commands.xml': <Type name=\"") + word +
                            "\"> is not a type word"),
                  1)
            << log.Text();
    }
    {
        // A creating command's name may be given.
        Testing::CommandMgrGame game(Definitions("", std::string(kReservedTypes) + "<Type name=\" bg \"/>"));
        Testing::CheckCapture log;
        // The blanks around bg in the file do no harm: the word is trimmed before it is compared.
        EXPECT_TRUE(game.Init()) << log.Text();
        EXPECT_EQ(log.Checks(), 0) << log.Text();
    }
    {
        Testing::CommandMgrGame game(Definitions(
            "", "<Type name=\"all\"/><Type name=\"camera\"/><Type name=\"backlog\"/><Type name=\"screenspace\"/>"));
        Testing::CheckCapture log;
        // A missing word is milder than a wrong one: the check is raised, but Init still succeeds.
        EXPECT_TRUE(game.Init());
        EXPECT_EQ(log.Checks(), 1) << log.Text();
        EXPECT_EQ(log.Count("command definition file 'Config/commands.xml': <Type name=\"screen\"> is missing"), 1)
            << log.Text();
        // The type keeps an entry with no words, so looking it up does not throw and no script
        // word leads to it.
        EXPECT_EQ(Tables().typeMap.at(NType::screen).token, L"");
        EXPECT_TRUE(Tables().typeMap.at(NType::screen).tokens.empty());
    }
}

TEST(CommandFileTest, TruncatedFileIsReportedAndWhatWasReadIsKept)
{
    const std::string& sample = Testing::SampleCommandsXml();
    const std::size_t cut = sample.find("cmd=\"move\"");
    // Without this guard a failed search would make substr return the whole file, and nothing
    // would be truncated.
    ASSERT_NE(cut, std::string::npos);
    Testing::CommandMgrGame game(sample.substr(0, cut));
    Testing::CheckCapture log;
    EXPECT_TRUE(game.Init());
    // The broken XML is reported once without a check, and Init goes on with what was parsed. The
    // cut falls among the commands, after the keywords, so the 49 options and 32 types equal those
    // of the complete file.
    EXPECT_EQ(log.Count("Config/commands.xml"), 1) << log.Text();
    EXPECT_EQ(log.Checks(), 0) << log.Text();
    EXPECT_EQ(Tables().cmdOptionMap.size(), 49u);
    EXPECT_EQ(Tables().typeMap.size(), 32u);
}

TEST(CommandFileTest, CommandEntries)
{
    // Each entry stands for one rule: an unknown command, a blank one, a padded cmd with a
    // two-word name, two words in one language, words in two languages, and a word only in a
    // language that is not the current one.
    Testing::CommandMgrGame game(Definitions(
        "<Command cmd=\"nosuch\"><eng lang=\"eng\" name=\"x\"/></Command>"
        "<Command cmd=\"   \"><eng lang=\"eng\" name=\"y\"/></Command>"
        "<Command cmd=\" jump \"><eng lang=\"eng\" name=\"go there\"/></Command>"
        "<Command cmd=\"bg\"><a lang=\"eng\" name=\"back\"/><b lang=\"eng\" name=\"scene\"/></Command>"
        "<Command cmd=\"cg\"><eng lang=\"eng\" name=\"picture\"/><jap lang=\"jap\" name=\"e\"/></Command>"
        "<Command cmd=\"move\"><jap lang=\"jap\" name=\"idou\"/></Command>"));
    Testing::CheckCapture log;
    ASSERT_TRUE(game.Init()) << log.Text();
    // An unknown cmd costs only its own entry; the entries after it are still read, as the checks
    // below show.
    EXPECT_EQ(log.Count("skipping Command cmd=\"nosuch\""), 1) << log.Text();
    EXPECT_EQ(log.Count("skipping"), 1) << "an empty cmd is skipped silently\n" << log.Text();
    EXPECT_EQ(log.Checks(), 0) << log.Text();

    // Only the first word of a name counts; cmd is trimmed.
    EXPECT_EQ(Command(L"jump").getCommandToken(), L"go");
    EXPECT_EQ(SelectedBy(L"go"), L"jump");
    EXPECT_EQ(SelectedBy(L"go there"), L"");
    EXPECT_EQ(SelectedBy(L"there"), L"");

    // Two words of the current language: the later names the command, both select it, with the suffix.
    EXPECT_EQ(Command(L"bg").getCommandToken(), L"scene");
    // Three words, the built-in one among them, each with and without the suffix 0, make six
    // tokens for one command. A new word never takes the built-in one away.
    for (const wchar_t* token : {L"back", L"back0", L"scene", L"scene0", L"bg", L"bg0"})
        EXPECT_EQ(SelectedBy(token), L"bg") << NHelper::ws2s(token);

    // Every language's word is accepted; the configured one names the command.
    EXPECT_EQ(Command(L"cg").getCommandToken(), L"picture");
    EXPECT_EQ(SelectedBy(L"e0"), L"cg");
    // The built-in name is kept beside the languages under the key _origin_, so it can be found
    // even when another word names the command.
    EXPECT_EQ(Command(L"cg").getStringConfiguration().tokens_by_lang.at(L"_origin_"), L"cg");
    EXPECT_EQ(Command(L"cg").getStringConfiguration().tokens_by_lang.at(L"jap"), L"e");
    // A language without a word keeps the built-in name.
    EXPECT_EQ(Command(L"move").getCommandToken(), L"move");
    // Suffixes are joined to foreign words too: idou with the suffix 2 of move gives idou2.
    EXPECT_EQ(SelectedBy(L"idou2"), L"move");

    // The type of a creating command takes the command's words.
    EXPECT_EQ(Tables().typeMap.at(NType::bg).token, L"scene");
    // The token is the single naming word, while tokens collects the words of every language, so
    // the type cg also answers to the Japanese e.
    EXPECT_EQ(Tables().typeMap.at(NType::cg).tokens.count(L"e"), 1u);
}

TEST(CommandFileTest, EnglishWordWhileTheLanguageIsJapanese)
{
    // The settings say jap but the file has English words only. The built-in names stay in place
    // for the command and the option, and the English words are still accepted as input.
    Testing::CommandMgrGame game(Definitions("<Command cmd=\"bg\"><eng lang=\"eng\" name=\"scene\"/></Command>", kReservedTypes,
                                             "<Option name=\"none\"><eng lang=\"eng\" value=\"nothing\"/></Option>"),
                                 Testing::CommandSettingsFile("commands.xml", "jap"));
    ASSERT_TRUE(game.Init());
    EXPECT_EQ(Command(L"bg").getCommandToken(), L"bg");
    EXPECT_EQ(SelectedBy(L"scene0"), L"bg");
    EXPECT_EQ(Tables().cmdOptionMap.at(L"none").token, L"none");
    EXPECT_EQ(Tables().cmdOptionMap.at(L"none").tokens.count(L"nothing"), 1u);
}

TEST(CommandFileTest, AnOptionListedTwiceKeepsTheWordsOfBoth)
{
    // The second name is padded, yet it is trimmed to the same key, so both entries meet in one
    // option.
    Testing::CommandMgrGame game(Definitions(
        "", kReservedTypes,
        "<Option name=\"up\"><eng lang=\"eng\" value=\"above\"/></Option>"
        "<Option name=\" up \"><jap lang=\"jap\" value=\"ue\"/></Option>"));
    ASSERT_TRUE(game.Init());
    const StringConfiguration& up = Tables().cmdOptionMap.at(L"up");
    EXPECT_EQ(up.token, L"up") << "the second entry starts again from the built-in word";
    // The word sets are merged: up and above from the first entry, ue from the second. Only the
    // naming token is reset, because the second entry has no English word.
    EXPECT_EQ(up.tokens, (std::unordered_set<std::wstring>{L"up", L"above", L"ue"}));
    EXPECT_EQ(Tables().cmdOptionMap.size(), 1u);
}

}  // namespace
}  // namespace zav
