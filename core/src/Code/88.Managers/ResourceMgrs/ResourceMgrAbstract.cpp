#include "Code/88.Managers/ResourceMgrs/ResourceMgrAbstract.h"

#include <initializer_list>

namespace zav::ResourceExtensions {

namespace {

// Each literal goes through the game-path form, so the set holds what paths compare against.
std::set<std::wstring> MakeSet(std::initializer_list<const wchar_t*> literals)
{
    std::set<std::wstring> extensions;
    for (const wchar_t* literal : literals)
        extensions.insert(NFilepath(literal).relative_path_from_zav_top());
    return extensions;
}

}  // namespace

// Function-local statics: made once, thread-safely, and never destroyed before late users at exit.
const std::set<std::wstring>& Textures()
{
    static const auto* extensions = new std::set<std::wstring>(MakeSet({L"png", L"jpg", L"bmp", L"webp"}));
    return *extensions;
}

const std::set<std::wstring>& Fonts()
{
    static const auto* extensions = new std::set<std::wstring>(MakeSet({L"ttf", L"otf"}));
    return *extensions;
}

const std::set<std::wstring>& Audio()
{
    static const auto* extensions = new std::set<std::wstring>(MakeSet({L"ogg", L"wav", L"mp3", L"flac"}));
    return *extensions;
}

const std::set<std::wstring>& TilemapBuffers()
{
    static const auto* extensions = new std::set<std::wstring>();
    return *extensions;
}

}  // namespace zav::ResourceExtensions
