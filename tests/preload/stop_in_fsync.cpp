// Loaded into kt4-tool by the signal tests (LD_PRELOAD), to hold a writer where a slow disk
// would: the first fsync of a temporary file of the safe write (a name holding ".kt4-")
// says "stopped" into the FIFO named by KT4_STOP_IN_FSYNC and then waits for a signal.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    const char* notify = ::getenv("KT4_STOP_IN_FSYNC");
    char link[64], name[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    if (notify && length > 0) {
        name[length] = '\0';
        if (::strstr(name, ".kt4-")) {
            const int told = ::open(notify, O_WRONLY | O_CLOEXEC);
            if (told >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(told, "stopped\n", 8);
                ::close(told);
            }
            for (;;) ::pause();
        }
    }
    return real ? real(fd) : 0;
}
