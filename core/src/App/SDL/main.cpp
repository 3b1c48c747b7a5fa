// The player's entry point: plays the game folder the program stands in.
#include <string>
#include <vector>

#include "App/SDL/App.h"
#include "Platform/Os.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    zav::CoreApp::MyApp app(arguments, 1);
    // The GL driver is loaded by now; leak checkers would report its memory after SDL unloads it.
    zav::Os::KeepLoadedLibrariesResident();
    return app.exec();
}
