// Runs a program with the openat2 system call refused, as older kernels, older container runtimes'
// seccomp profiles and valgrind refuse it, to try the path layer's walk in earnest:
//
//   zavren_no_openat2 ENOSYS|EPERM|EINVAL PROGRAM [ARGUMENT...]
//
// A seccomp filter answers every openat2 with the error named; it stays on across exec and in every
// child. Other system calls are not touched.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

namespace {

int ErrorNamed(std::string_view name)
{
    if (name == "ENOSYS")
        return ENOSYS;
    if (name == "EPERM")
        return EPERM;
    if (name == "EINVAL")
        return EINVAL;
    return 0;
}

bool RefuseOpenat2(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without new privileges an unprivileged process may install a filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "zavren_no_openat2: cannot install the filter: %s\n", std::strerror(errno));
        return false;
    }
    // The filter must answer as asked, or the run would try nothing.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0 || errno != error) {
        std::fprintf(stderr, "zavren_no_openat2: openat2 is not refused as asked (%s)\n",
                     fd >= 0 ? "it opened" : std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int error = argc >= 3 ? ErrorNamed(argv[1]) : 0;
    if (error == 0) {
        std::fprintf(stderr, "usage: zavren_no_openat2 ENOSYS|EPERM|EINVAL PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (!RefuseOpenat2(error))
        return 2;
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "zavren_no_openat2: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
