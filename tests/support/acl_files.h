// Access ACLs and user extended attributes of test files, through libacl and the xattr
// calls, so that a test can give a file what another user's tools would and read it back.
#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>

namespace kt4::test {

// Sets the access ACL (or a directory's default ACL) from its short text
// ("u::rw,u:nobody:rw,g::r,m::rw,o::-"); false when the file system will not take it.
inline bool set_acl(const std::filesystem::path& file, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = ::acl_from_text(text.c_str());
    if (!acl) return false;
    const bool set = ::acl_set_file(file.c_str(), type, acl) == 0;
    ::acl_free(acl);
    return set;
}

// The access ACL in the short form, entries by comma ("" when it cannot be read).
inline std::string acl_text(const std::filesystem::path& file) {
    acl_t acl = ::acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return {};
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    std::string out = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return out;
}

inline bool set_attribute(const std::filesystem::path& file, const std::string& name, const std::string& value) {
    return ::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// The attribute's value, "<none>" when it has none.
inline std::string attribute(const std::filesystem::path& file, const std::string& name) {
    char buf[256];
    const ssize_t got = ::getxattr(file.c_str(), name.c_str(), buf, sizeof buf);
    return got < 0 ? "<none>" : std::string(buf, static_cast<std::size_t>(got));
}

}  // namespace kt4::test
