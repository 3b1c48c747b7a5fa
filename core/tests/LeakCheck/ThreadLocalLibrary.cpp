// A library with thread-local storage of its own, loaded after the start as the GL driver's LLVM
// is: the loader mallocs each thread's block of it at the thread's first use.
#include <cstddef>
#include <cstdlib>

namespace {
thread_local void* t_held[3];
}  // namespace

extern "C" void* ThreadLocalBlock()
{
    return t_held;
}

extern "C" void HoldInThreadLocal(std::size_t bytes)
{
    t_held[0] = std::malloc(bytes);
}
