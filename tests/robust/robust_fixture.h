// Hostile files and directories under the data-file screens: a fresh headless PC whose
// drive C: is a temporary directory, host entries of every awkward kind to set up, a key
// script that records the screen at every key the program waits for, and the working
// data to compare before and after.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files_helpers.h"
#include "special_files.h"
#include "model/image.h"
#include "ui/screen.h"

namespace kt4::test {

// While it lives, the calling thread does without the super-user's permission overrides,
// so permission bits count for it as for any other user. Does nothing for a user who has
// none; active() tells whether there were any to drop.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        const std::uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if ((reduced[0].effective & overrides) == 0) return;
        reduced[0].effective &= ~overrides;
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool active() const { return active_; }

    // Whether this process may read what its permission bits forbid.
    static bool overrides_permissions() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        return ::syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_DAC_OVERRIDE)) != 0;
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// The helpers are public so that tables of cases can set up their host entries.
class RobustTest : public ::testing::Test, public FileScenario {
public:
    RobustTest() { use_colour(); }
    // Permission bits taken away are given back, so the temporary drive can be removed.
    ~RobustTest() override {
        for (const auto& path : locked_)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }

    // ---- host entries (paths relative to drive C:) beyond the shared ones
    void link(std::string_view relative, const std::filesystem::path& target) const {
        std::filesystem::create_symlink(target, host(relative));
    }
    void make_fifo(std::string_view relative) const { ASSERT_EQ(::mkfifo(host(relative).c_str(), 0644), 0); }
    // A link to a device of the test's own: the slave end of a pseudo-terminal.
    void link_to_terminal(std::string_view relative) {
        if (!terminal_) terminal_ = std::make_unique<PseudoTerminal>();
        link(relative, terminal_->slave_path());
    }
    // Takes every permission bit away; the destructor gives the owner's back.
    void lock(std::string_view relative) {
        std::filesystem::permissions(host(relative), std::filesystem::perms::none,
                                     std::filesystem::perm_options::replace);
        locked_.push_back(host(relative));
    }
    // Host names in a directory with the kind of each entry, sorted: what a save or a
    // load must leave as it was.
    std::vector<std::string> entries(std::string_view relative = "") const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(relative.empty() ? p.root() : host(relative))) {
            const auto s = e.symlink_status();
            std::string kind = std::filesystem::is_symlink(s)    ? " -> " + std::filesystem::read_symlink(e).string()
                               : std::filesystem::is_directory(s) ? "/"
                               : std::filesystem::is_fifo(s)      ? "|"
                                                                  : " " + std::to_string(e.file_size());
            out.push_back(e.path().filename().string() + kind);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // What a failed load or save must leave alone.
    struct Working {
        RadioData data;
        std::string name;
        ImageBuffer snapshot;
        bool operator==(const Working&) const = default;
    };
    Working working() const { return {ctx.data, ctx.settings.working_file_name, ctx.saved_snapshot}; }

    // ---- the selector's screen
    // The text of entry cell k (0..31) on the screen as the program shows it now.
    std::string cell(int k) const { return p.text(11 + k / 4, 11 + 15 * (k % 4), 22 + 15 * (k % 4)); }
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (int k = 0; k < 32; ++k) out.push_back(cell(k));
        return out;
    }
    std::string path_line() const { return p.text(20, 26, 70); }

private:
    std::vector<std::filesystem::path> locked_;
    std::unique_ptr<PseudoTerminal> terminal_;
};

// printf's "%-12s".
inline std::string cell_text(std::string_view text) {
    std::string s(text);
    s.resize(std::max<std::size_t>(s.size(), 12), ' ');
    return s;
}
inline std::string directory_cell(std::string_view name) {
    std::string s(name);
    s.resize(std::max<std::size_t>(s.size(), 10), ' ');
    return "<" + s + ">";
}

}  // namespace kt4::test
