// The player's entry point: plays the game folder the program stands in.
#include <string>
#include <vector>

#include "App/SDL/App.h"
#include "Platform/Os.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    zav::CoreApp::MyApp app(arguments, 1);
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver is loaded by now; the leak checker would report its memory after SDL unloads it.
    // A player without one need not pay a lookup for every library.
    zav::Os::KeepLoadedLibrariesResident();
#endif
    return app.exec();
}
