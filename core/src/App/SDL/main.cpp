// The player's entry point: plays the game folder the program stands in.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "App/SDL/App.h"

namespace {

// The GL driver is loaded with the window's context and unloaded when SDL's video subsystem shuts
// down at the end; what it still holds would then be reported as leaks of an unknown module by
// leak checkers. Keeping every library loaded until the process ends keeps that memory reachable.
void KeepLoadedLibraries()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    zav::CoreApp::MyApp app(arguments, 1);
    KeepLoadedLibraries();
    return app.exec();
}
