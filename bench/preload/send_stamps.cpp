// Loaded into kt4 by bench_program (LD_PRELOAD): notes when each one-byte write to the
// serial device KT4_STAMP_DEVICE returned, and writes those times (CLOCK_MONOTONIC, ms)
// to KT4_STAMP_FILE when kt4 ends. The pacing of a send is then seen at the sender,
// free of the delays with which a pseudo-terminal hands bytes to its other end.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

struct Stamps {
    std::array<double, 8192> at{};
    std::size_t count = 0;
    bool looked_up = false;
    dev_t device = 0;
    bool have_device = false;
};

Stamps& stamps() {
    static Stamps s;
    return s;
}

bool is_stamped_device(int fd) {
    Stamps& s = stamps();
    if (!s.looked_up) {
        s.looked_up = true;
        struct stat st {};
        const char* path = std::getenv("KT4_STAMP_DEVICE");
        if (path && stat(path, &st) == 0 && S_ISCHR(st.st_mode)) {
            s.device = st.st_rdev;
            s.have_device = true;
        }
    }
    if (!s.have_device) return false;
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == s.device;
}

__attribute__((destructor)) void write_stamps() {
    const Stamps& s = stamps();
    const char* path = std::getenv("KT4_STAMP_FILE");
    if (!path || s.count == 0) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        for (std::size_t i = 0; i < s.count; ++i) std::fprintf(f, "%.4f\n", s.at[i]);
        std::fclose(f);
    }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    const ssize_t n = real(fd, buf, count);
    if (n == 1 && count == 1 && is_stamped_device(fd)) {
        Stamps& s = stamps();
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        if (s.count < s.at.size())
            s.at[s.count++] = static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }
    return n;
}
