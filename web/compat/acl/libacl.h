// libacl's extensions for the browser build: see sys/acl.h beside it.
#pragma once

#include <sys/acl.h>

inline int acl_extended_file(const char*) {
    errno = ENOTSUP;
    return -1;
}
inline int acl_get_perm(acl_permset_t, acl_perm_t) { return 0; }
