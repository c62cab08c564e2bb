// POSIX ACLs for the browser build, whose file system (the page's store) keeps none: the
// few calls the safe write makes, each failing with ENOTSUP, which it takes as a file
// system without ACLs.
#pragma once

#include <errno.h>
#include <sys/types.h>

typedef struct kt4_compat_acl* acl_t;
typedef struct kt4_compat_acl_entry* acl_entry_t;
typedef struct kt4_compat_acl_permset* acl_permset_t;
typedef int acl_tag_t;
typedef unsigned int acl_perm_t;
typedef unsigned int acl_type_t;

#define ACL_TYPE_ACCESS 0x8000
#define ACL_TYPE_DEFAULT 0x4000
#define ACL_FIRST_ENTRY 0
#define ACL_NEXT_ENTRY 1
#define ACL_USER_OBJ 0x01
#define ACL_USER 0x02
#define ACL_GROUP_OBJ 0x04
#define ACL_GROUP 0x08
#define ACL_MASK 0x10
#define ACL_OTHER 0x20
#define ACL_READ 0x04
#define ACL_WRITE 0x02
#define ACL_EXECUTE 0x01

inline acl_t acl_get_file(const char*, acl_type_t) {
    errno = ENOTSUP;
    return nullptr;
}
inline int acl_set_fd(int, acl_t) {
    errno = ENOTSUP;
    return -1;
}
inline int acl_free(void*) { return 0; }
inline int acl_get_entry(acl_t, int, acl_entry_t*) { return 0; }
inline int acl_get_tag_type(acl_entry_t, acl_tag_t*) { return -1; }
inline int acl_get_permset(acl_entry_t, acl_permset_t*) { return -1; }
inline int acl_delete_perm(acl_permset_t, acl_perm_t) { return -1; }
