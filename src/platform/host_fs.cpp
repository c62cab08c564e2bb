// Placeholder until the host file-system mapping lands: every drive reads as not ready.
#include "platform/host_fs.h"

namespace kt4 {

namespace {

class NoDiskFs final : public DosFileSystem {
public:
    std::unique_ptr<DosFile> open(std::string_view, OpenMode, DosError* error) override {
        if (error) *error = DosError::not_ready;
        return nullptr;
    }
    DosError remove_file(std::string_view) override { return DosError::not_ready; }
    DosError rename(std::string_view, std::string_view) override { return DosError::not_ready; }
    DosError make_directory(std::string_view) override { return DosError::not_ready; }
    DosError remove_directory(std::string_view) override { return DosError::not_ready; }
    DosError change_directory(std::string_view) override { return DosError::not_ready; }
    int current_drive() override { return drive_; }
    void set_current_drive(int drive) override { drive_ = drive; }
    DosError current_directory(std::string&) override { return DosError::not_ready; }
    DosError find_first(std::string_view, std::uint8_t, DosFindData&) override { return DosError::not_ready; }
    DosError find_next(DosFindData&) override { return DosError::no_more_files; }
    DosError get_attributes(std::string_view, std::uint8_t&) override { return DosError::not_ready; }

private:
    int drive_ = 2;
};

}  // namespace

HostFsConfig host_fs_config_from_environment() { return {}; }

std::unique_ptr<DosFileSystem> make_host_dos_fs(HostFsConfig) { return std::make_unique<NoDiskFs>(); }

std::string dos_path_variable(const HostFsConfig&, const std::string&) { return {}; }

}  // namespace kt4
