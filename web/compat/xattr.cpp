// Emscripten's C library declares the extended-attribute calls but does not define them;
// the page's store keeps no attributes, so each fails with ENOTSUP, which the safe write
// takes as a file system without them.
#include <errno.h>
#include <sys/xattr.h>

extern "C" {

ssize_t llistxattr(const char*, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}
ssize_t lgetxattr(const char*, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}
int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}
int fremovexattr(int, const char*) {
    errno = ENOTSUP;
    return -1;
}

}  // extern "C"
