// libtheoradec's decoding functions, by their own names, for the Ogg movie decoder: each loads the
// library on the first call (from any thread) and hands over to it. Linked in, the library and the
// drawing and font libraries Debian builds it against (cairo, fontconfig, pixman and more) were loaded
// at every start, movie or not. Without the library each call fails as the library does on input it
// cannot use, after one message on the error channel.

#include <cstring>
#include <mutex>
#include <string>

#include <theora/theoradec.h>

#include "Platform/Console.h"
#include "Platform/Os.h"

// Each function the engine calls.
#define ZAV_THEORA_FUNCTIONS(X)                                                                                        \
    X(th_info_init)                                                                                                    \
    X(th_info_clear)                                                                                                   \
    X(th_comment_init)                                                                                                 \
    X(th_comment_clear)                                                                                                \
    X(th_decode_headerin)                                                                                              \
    X(th_decode_alloc)                                                                                                 \
    X(th_setup_free)                                                                                                   \
    X(th_decode_ctl)                                                                                                   \
    X(th_decode_packetin)                                                                                              \
    X(th_decode_ycbcr_out)                                                                                             \
    X(th_decode_free)                                                                                                  \
    X(th_granule_frame)

namespace zav::Theora {

namespace {

// The soname of Debian's libtheora0, whose functions match the headers the engine is built with.
constexpr const char* kSoname = "libtheoradec.so.1";

struct Loaded {
#define ZAV_THEORA_POINTER(name) decltype(&::name) name = nullptr;
    ZAV_THEORA_FUNCTIONS(ZAV_THEORA_POINTER)
#undef ZAV_THEORA_POINTER
    bool ok = false;
    std::string error;
};

Loaded& TheLibrary()
{
    static Loaded loaded;
    return loaded;
}

void LoadAll(Loaded& loaded)
{
    // Never closed: decoders made from it live as long as the movies that use them.
    void* handle = Os::OpenLibrary(kSoname, loaded.error);
#define ZAV_THEORA_RESOLVE(name)                                                                                        \
    if (handle && loaded.error.empty())                                                                                \
        loaded.name = reinterpret_cast<decltype(&::name)>(Os::LibraryFunction(handle, kSoname, #name, loaded.error));
    ZAV_THEORA_FUNCTIONS(ZAV_THEORA_RESOLVE)
#undef ZAV_THEORA_RESOLVE
    loaded.ok = loaded.error.empty();
    if (!loaded.ok)
        Console::Error() << "Theora movies cannot be decoded:" << loaded.error;
}

// The loaded library, or nothing when it cannot be loaded.
const Loaded* Functions()
{
    static std::once_flag once;
    Loaded& loaded = TheLibrary();
    std::call_once(once, [&loaded] { LoadAll(loaded); });
    return loaded.ok ? &loaded : nullptr;
}

}  // namespace

}  // namespace zav::Theora

// The library's functions, for the decoder's calls.
using zav::Theora::Functions;

extern "C" {

void th_info_init(th_info* info)
{
    if (const auto* f = Functions())
        f->th_info_init(info);
    else
        std::memset(info, 0, sizeof(*info));
}

void th_info_clear(th_info* info)
{
    if (const auto* f = Functions())
        f->th_info_clear(info);
}

void th_comment_init(th_comment* comment)
{
    if (const auto* f = Functions())
        f->th_comment_init(comment);
    else
        std::memset(comment, 0, sizeof(*comment));
}

void th_comment_clear(th_comment* comment)
{
    if (const auto* f = Functions())
        f->th_comment_clear(comment);
}

int th_decode_headerin(th_info* info, th_comment* comment, th_setup_info** setup, ogg_packet* packet)
{
    const auto* f = Functions();
    return f ? f->th_decode_headerin(info, comment, setup, packet) : TH_ENOTFORMAT;
}

th_dec_ctx* th_decode_alloc(const th_info* info, const th_setup_info* setup)
{
    const auto* f = Functions();
    return f ? f->th_decode_alloc(info, setup) : nullptr;
}

void th_setup_free(th_setup_info* setup)
{
    if (const auto* f = Functions())
        f->th_setup_free(setup);
}

int th_decode_ctl(th_dec_ctx* decoder, int request, void* buffer, size_t size)
{
    const auto* f = Functions();
    return f ? f->th_decode_ctl(decoder, request, buffer, size) : TH_EFAULT;
}

int th_decode_packetin(th_dec_ctx* decoder, const ogg_packet* packet, ogg_int64_t* granule)
{
    const auto* f = Functions();
    return f ? f->th_decode_packetin(decoder, packet, granule) : TH_EFAULT;
}

int th_decode_ycbcr_out(th_dec_ctx* decoder, th_ycbcr_buffer planes)
{
    const auto* f = Functions();
    return f ? f->th_decode_ycbcr_out(decoder, planes) : TH_EFAULT;
}

void th_decode_free(th_dec_ctx* decoder)
{
    if (const auto* f = Functions())
        f->th_decode_free(decoder);
}

ogg_int64_t th_granule_frame(void* decoder, ogg_int64_t granule)
{
    const auto* f = Functions();
    return f ? f->th_granule_frame(decoder, granule) : -1;
}

}  // extern "C"
