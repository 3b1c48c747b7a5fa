#include "Support/DamagedFiles.h"

#include <gtest/gtest.h>

#include "Support/LogCapture.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

bool PlayThroughFiles(ScriptHost& host, std::string_view folder, const std::vector<DamagedFile>& files,
                      std::string_view line, std::string_view closing, const std::function<void()>& started)
{
    std::string script;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string relative = std::string(folder) + files[i].name;
        if (files[i].make) {
            host.engine.game.MakeDir(folder);
            files[i].make(host.engine.game.Full(relative));
        } else if (files[i].sparseSize != 0) {
            host.engine.game.WriteSparse(relative, files[i].bytes, files[i].sparseSize);
        } else {
            host.WriteFile(relative, files[i].bytes);
        }
        std::string played(line);
        played.replace(played.find("{}"), 2, files[i].name);
        script += played + "\nvar mark" + std::to_string(i) + " = 1\n";
    }
    script += std::string(closing) + "\nvar done = 1\n";
    if (!host.Start(script))
        return false;
    if (started)
        started();
    const bool done = host.StepUntil([&] { return host.ScriptVar(L"done").has_value(); });
    EXPECT_TRUE(done) << host.Log();
    return done;
}

void ExpectOneErrorEach(ScriptHost& host, std::string_view gamePath, const std::vector<DamagedFile>& files)
{
    const std::string log = host.Log();
    // An error of a script line's load starts with the line's place, tested where it is made.
    const std::vector<std::string> errors = ErrorLines(WithoutScriptPlaces(log));
    for (const DamagedFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string quoted = "'" + std::string(gamePath) + file.name + "'";
        std::vector<std::string> naming;
        for (const std::string& line : errors)
            if (line.find(quoted) != std::string::npos)
                naming.push_back(line);
        ASSERT_EQ(naming.size(), 1u) << log;
        EXPECT_EQ(naming[0].substr(0, file.error.size()), file.error);
    }
    EXPECT_EQ(errors.size(), files.size()) << log;
}

}  // namespace zav::Testing
