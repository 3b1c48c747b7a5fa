// Writes docs/commands.md and docs/functions.md from the engine's tables and the descriptions file:
//   zavren_docgen REPOSITORY
// It writes nothing while a command or function lacks a description or a description names one
// the engine does not have; it lists those and fails.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "DocCatalogue.h"
#include "EngineNames.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPOSITORY\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string source = root + "/tools/DocGen/descriptions.txt";
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", source.c_str());
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto catalogue = zav::Docs::DocCatalogue::Parse(text);
    const auto problems = catalogue.Check(zav::Docs::EngineNames());
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!problems.empty())
        return 1;
    using Kind = zav::Docs::DocCatalogue::Kind;
    for (const auto& [kind, page] : {std::pair{Kind::command, "commands.md"}, std::pair{Kind::function, "functions.md"}}) {
        const std::string path = root + "/docs/" + page;
        if (!WriteFile(path, catalogue.Render(kind))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
