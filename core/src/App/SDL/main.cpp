// The player's entry point.
#include <fmt/core.h>

#include "Code/00.Core/CoreHelper.h"
#include "Platform/Os.h"

int main(int argc, char** argv)
{
    // Installed first so a crash anywhere during start-up still leaves a report.
    zav::Os::InstallCrashHandler(zav::CoreHelper::GetCoreVersion());

    for (int i = 0; i < argc; ++i)
        fmt::print("argv{}: {}\n", i, argv[i]);
    return 0;
}
