// Destinations that are no regular file, made for one test, so that no test writes to a
// device of the system: a pseudo-terminal whose slave end stands for a device, and a
// FIFO with a reader that keeps what it is sent.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace kt4::test {

// A pseudo-terminal in raw mode, so the bytes written to its slave reach the master as
// they are. The slave stays open here too, so the master never sees the last close.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("openpt");
        slave_path_ = ::ptsname(master_);
        slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) throw std::runtime_error("pty slave");
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slave_path() const { return slave_path_; }

    // What has arrived at the master: reads until `size` bytes came or nothing more comes
    // for a while.
    std::string received(std::size_t size) {
        std::string out;
        while (out.size() < size) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string slave_path_;
};

// A FIFO at `path` with a reader that is there before any writer comes (so a writer that
// will not wait still finds it) and keeps everything up to the writer's close.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& path) {
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open fifo");
        thread_ = std::thread([this] { collect(); });
    }
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Everything one writer sent, once it has closed (or nothing came for a long while).
    std::string wait() {
        if (thread_.joinable()) thread_.join();
        return data_;
    }

private:
    void collect() {
        // The reader came first, so it sees the hang-up only after a writer was there.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) data_.append(buf, static_cast<std::size_t>(n));
            else if (n == 0) return;
        }
    }

    int fd_ = -1;
    std::string data_;
    std::thread thread_;
};

}  // namespace kt4::test
