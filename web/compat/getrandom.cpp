// Emscripten's C library declares getrandom but does not define it; getentropy reads the
// browser's crypto.getRandomValues, in blocks of at most 256 bytes.
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include <sys/random.h>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < length;) {
        const size_t part = std::min<size_t>(length - done, 256);
        if (getentropy(bytes + done, part) != 0) return done ? static_cast<ssize_t>(done) : -1;
        done += part;
    }
    return static_cast<ssize_t>(length);
}
