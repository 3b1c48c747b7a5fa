#include "Platform/FFmpeg/Library.h"

#include <mutex>

#include "Platform/Os.h"

namespace zav::FFmpeg {

namespace {

#define ZAV_STRING(x) #x
#define ZAV_SONAME(name, major) "lib" #name ".so." ZAV_STRING(major)

struct Loaded {
    Library library;
    std::atomic<bool> ok = false;
    std::string error;
};

Loaded& TheLibrary()
{
    static Loaded loaded;
    return loaded;
}

std::once_flag& LoadOnce()
{
    static std::once_flag once;
    return once;
}

void LoadAll(Loaded& loaded)
{
    // The versions the engine was built against: their functions match the headers.
    struct Opened {
        const char* soname;
        void* handle;
    };
    Opened avutil{ZAV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr};
    Opened swresample{ZAV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
    Opened swscale{ZAV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr};
    Opened avcodec{ZAV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr};
    Opened avformat{ZAV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr};
    for (Opened* opened : {&avutil, &swresample, &swscale, &avcodec, &avformat}) {
        // Never closed: decoders made from them live as long as the movies that use them.
        opened->handle = Os::OpenLibrary(opened->soname, loaded.error);
        if (!opened->handle)
            return;
    }
    Library& library = loaded.library;
#define ZAV_FFMPEG_RESOLVE(lib, name)                                                                                   \
    library.name =                                                                                                     \
        reinterpret_cast<decltype(&::name)>(Os::LibraryFunction(lib.handle, lib.soname, #name, loaded.error));         \
    if (!library.name)                                                                                                 \
        return;
    ZAV_FFMPEG_FUNCTIONS(ZAV_FFMPEG_RESOLVE)
#undef ZAV_FFMPEG_RESOLVE
    loaded.ok = true;
}

}  // namespace

bool Library::Load()
{
    Loaded& loaded = TheLibrary();
    std::call_once(LoadOnce(), [&loaded] { LoadAll(loaded); });
    return loaded.ok;
}

bool Library::IsLoaded() { return TheLibrary().ok; }

std::string Library::Error()
{
    return TheLibrary().error;
}

const Library& Library::Get() { return TheLibrary().library; }

}  // namespace zav::FFmpeg
