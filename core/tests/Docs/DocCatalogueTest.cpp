// The guide's reference pages: the description file against the engine's tables, the pages as the
// generator writes them, and the reading of whole-script examples out of a page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DocCatalogue.h"
#include "GuideFiles.h"
#include "EngineNames.h"

namespace zav::Docs {
namespace {


// Two commands, one of them built, and one function, each described as the file expects.
const char* const kAgreeing = "# a comment\n"
                              "command wait | Flow\n"
                              "form: wait MS\n"
                              "Waits.\n"
                              "example:\n"
                              "  wait 10\n"
                              "command later | Flow\n"
                              "form: later\n"
                              "Not yet.\n"
                              "fragment:\n"
                              "  later\n"
                              "function zeMin | Math\n"
                              "form: zeMin(A, B)\n"
                              "The smaller.\n"
                              "example:\n"
                              "  var m = zeMin(1, 2)\n";

// These names agree with kAgreeing, so a case starts from a match and reports only what it
// changes. The command later is known but not among the built ones, which makes it a stub.
DocCatalogue::Names EngineLike()
{
    DocCatalogue::Names names;
    names.commands = {"wait", "later"};
    names.builtCommands = {"wait"};
    names.functions = {"zeMin"};
    return names;
}

TEST(DocCatalogue, CheckNamesEveryDisagreementWithTheEngine)
{
    struct Case {
        const char* what;
        std::string text;
        // Applied to the engine's names before the check.
        void (*change)(DocCatalogue::Names&);
        // The exact messages in the order Check returns them. An empty list means text and names
        // agree.
        std::vector<std::string> problems;
    };
    const std::string agreeing = kAgreeing;
    // Cases disturb the match from either side, by adding to the engine's names or by altering the
    // text. The rule for stubs runs one way: a command that is not built may not have a
    // whole-script example, but a built one may keep its fragment. The empty entry adds zeMax to
    // the engine's names as well, so that only its four missing parts are reported and not an
    // unknown name.
    const Case cases[] = {
        {"agreeing", agreeing, [](DocCatalogue::Names&) {}, {}},
        {"a new table row", agreeing, [](DocCatalogue::Names& n) { n.commands.push_back("newRow"); },
         {"command 'newRow' has no description"}},
        {"a new function", agreeing, [](DocCatalogue::Names& n) { n.functions.push_back("zeNew"); },
         {"function 'zeNew' has no description"}},
        {"a removed command", agreeing + "command gone | Flow\nform: gone\nGone.\nfragment:\n  gone\n",
         [](DocCatalogue::Names&) {}, {"the description of command 'gone' names no command the engine has"}},
        {"a function described as a command", agreeing + "command zeMin | Math\nform: x\nX.\nfragment:\n  x\n",
         [](DocCatalogue::Names&) {}, {"the description of command 'zeMin' names no command the engine has"}},
        {"described twice", agreeing + "command wait | Flow\nform: wait\nAgain.\nfragment:\n  wait 1\n",
         [](DocCatalogue::Names&) {}, {"command 'wait' is described twice"}},
        {"a stub run as a whole script",
         "command wait | Flow\nform: wait MS\nWaits.\nexample:\n  wait 10\n"
         "command later | Flow\nform: later\nNot yet.\nexample:\n  later\n"
         "function zeMin | Math\nform: zeMin(A, B)\nThe smaller.\nexample:\n  var m = zeMin(1, 2)\n",
         [](DocCatalogue::Names&) {}, {"command 'later' is not built yet: its example must be a fragment"}},
        {"a stub once built keeps its fragment", agreeing,
         [](DocCatalogue::Names& n) { n.builtCommands.insert("later"); }, {}},
        {"an empty entry", agreeing + "function zeMax\n", [](DocCatalogue::Names& n) { n.functions.push_back("zeMax"); },
         {"function 'zeMax' has no family", "function 'zeMax' has no form", "function 'zeMax' has no description",
          "function 'zeMax' has no example"}},
        {"text before any entry", "stray\n" + agreeing, [](DocCatalogue::Names&) {},
         {"line 1 stands before the first entry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, because change edits the names in place and one case's
        // additions would show up as problems in the next.
        DocCatalogue::Names names = EngineLike();
        c.change(names);
        EXPECT_EQ(DocCatalogue::Parse(c.text).Check(names), c.problems);
    }
}

TEST(DocCatalogue, RendersFamiliesFormsParagraphsAndBothKindsOfExample)
{
    // The input covers the layout rules together: two forms for one command, neighbouring text
    // lines that join into one paragraph, a blank line that starts a new one, and example lines
    // whose two-space indent is removed. The two families must appear in the order in which the
    // text brings them up.
    const DocCatalogue catalogue = DocCatalogue::Parse("command wait | Script flow\n"
                                                       "form: wait MS\n"
                                                       "form: wait buttonSelect PREFIX\n"
                                                       "Waits MS milliseconds\n"
                                                       "before the next line.\n"
                                                       "\n"
                                                       "A second paragraph.\n"
                                                       "example:\n"
                                                       "  wait 10\n"
                                                       "  wait 20\n"
                                                       "command later | Later things\n"
                                                       "form: later\n"
                                                       "Not yet.\n"
                                                       "fragment:\n"
                                                       "  later x\n");
    const std::string page = catalogue.Render(DocCatalogue::Kind::command);
    // A family's link is its name in lower case with a hyphen for the space, so "Script flow"
    // becomes #script-flow. The test searches for pieces of the page, which leaves the text around
    // them free to change.
    EXPECT_NE(page.find("- [Script flow](#script-flow)\n- [Later things](#later-things)\n"), std::string::npos) << page;
    EXPECT_NE(page.find("## Script flow\n\n### `wait`\n\n    wait MS\n    wait buttonSelect PREFIX\n\n"
                        "Waits MS milliseconds before the next line.\n\nA second paragraph.\n\n"
                        "```zavren\nwait 10\nwait 20\n```\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("### `later`\n\n    later\n\nNot yet.\n\n*Fragment:*\n\n```zavren-fragment\nlater x\n```\n"),
              std::string::npos)
        << page;
    // The input describes no function, so the function page may hold no entry heading.
    EXPECT_EQ(catalogue.Render(DocCatalogue::Kind::function).find("###"), std::string::npos);
    // Reads the rendered page back with the extractor that also supplies the scripts the guide
    // tests run. Only the example of wait returns; the fragment of later is left out, since it is
    // not meant to run by itself.
    EXPECT_EQ(WholeScriptExamples(page), std::vector<std::string>{"wait 10\nwait 20\n"});
}

TEST(DocCatalogue, WholeScriptExamplesAreTheZavrenFencesOnly)
{
    // Three of these blocks must be passed over: a plain fence with the word zavren as its
    // content, an sh fence whose text looks like a zavren opening, and a fragment, whose tag
    // merely begins with zavren. The last block checks that a blank line before the closing fence
    // is kept.
    const std::string page = "Text\n"
                             "```zavren\nbg back room.png\n```\n"
                             "```\nzavren\n```\n"
                             "```sh\n```zavren inside another fence\n```\n"
                             "```zavren-fragment\nmovie m intro.webm\n```\n"
                             "```zavren\n\"Hello\\w\n\n```\n";
    EXPECT_EQ(WholeScriptExamples(page), (std::vector<std::string>{"bg back room.png\n", "\"Hello\\w\n\n"}));
}

TEST(Guide, EveryCommandAndFunctionHasADescriptionOfItsOwn)
{
    const DocCatalogue catalogue = DocCatalogue::Parse(ReadFileBytes(RepositoryPath("tools/DocGen/descriptions.txt")));
    // Problems are added as separate failures, so one run lists them all. If the description file
    // cannot be opened it reads as empty text, and the engine's names are then reported as having
    // no description.
    for (const std::string& problem : catalogue.Check(EngineNames()))
        ADD_FAILURE() << problem;
}

TEST(Guide, TheReferencePagesAreAsTheGeneratorWritesThem)
{
    const DocCatalogue catalogue = DocCatalogue::Parse(ReadFileBytes(RepositoryPath("tools/DocGen/descriptions.txt")));
    // The comparison is byte for byte on a file read in binary mode, so even changed line endings
    // count as a difference. To alter a page, edit descriptions.txt and generate it again, because
    // an edit made only in the page fails here.
    EXPECT_EQ(ReadFileBytes(RepositoryPath("docs/commands.md")), catalogue.Render(DocCatalogue::Kind::command))
        << "docs/commands.md is out of date: build the target zavren_docs";
    EXPECT_EQ(ReadFileBytes(RepositoryPath("docs/functions.md")), catalogue.Render(DocCatalogue::Kind::function))
        << "docs/functions.md is out of date: build the target zavren_docs";
}

}  // namespace
}  // namespace zav::Docs
