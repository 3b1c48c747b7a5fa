// Loads a library with thread-local storage and has the main thread's block of it malloc'd 16 bytes
// into a page, where gcc 12's leak checker takes it for one with an old glibc's header. The leak
// check at exit must then still run: report the block lost here, not the one the library holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kOldHeaderOffset = 16;

size_t ThreadLocalSize(void* library)
{
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0)
        return 0;
    struct Search {
        const char* name;
        size_t size;
    } search{map->l_name, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto& search = *static_cast<Search*>(out);
            if (info->dlpi_name == nullptr || std::string_view(info->dlpi_name) != search.name)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    search.size = info->dlpi_phdr[i].p_memsz;
            }
            return 1;
        },
        &search);
    return search.size;
}

}  // namespace

int main()
{
    void* library = dlopen(ZAVREN_THREAD_LOCAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("cannot load the library: %s\n", dlerror());
        return 1;
    }
    auto block = reinterpret_cast<void* (*)()>(dlsym(library, "ThreadLocalBlock"));
    auto hold = reinterpret_cast<void (*)(size_t)>(dlsym(library, "HoldInThreadLocal"));
    const size_t size = ThreadLocalSize(library);
    if (block == nullptr || hold == nullptr || size == 0) {
        std::printf("the library lacks its functions or its thread-local storage\n");
        return 1;
    }

    // Blocks of one size come from the allocator one after another, a fixed step apart: take them
    // until the next one, which the loader takes for the thread-local block, starts at the offset.
    void** taken = static_cast<void**>(std::malloc(sizeof(void*) * 2 * kPage));
    taken[0] = std::malloc(size);
    taken[1] = std::malloc(size);
    auto address = [&](size_t i) { return reinterpret_cast<uintptr_t>(taken[i]); };
    const uintptr_t step = address(1) - address(0);
    size_t count = 2;
    while (count < 2 * kPage && (address(count - 1) + step) % kPage != kOldHeaderOffset)
        taken[count++] = std::malloc(size);
    const uintptr_t placed = reinterpret_cast<uintptr_t>(block());
    for (size_t i = 0; i < count; ++i)
        std::free(taken[i]);
    std::free(taken);
    if (placed % kPage != kOldHeaderOffset) {
        std::printf("the thread-local block is at %#zx, not %zu bytes into a page\n",
                    size_t(placed), size_t(kOldHeaderOffset));
        return 1;
    }

    // The first is lost when the second takes its place.
    hold(1111);
    hold(2222);
    std::printf("thread-local block placed\n");
    std::fflush(stdout);
    return 0;
}
