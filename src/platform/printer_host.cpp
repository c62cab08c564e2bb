/*
 * Turns a printer setting into print jobs that callers write to like a file. The setting is first
 * resolved to a destination: nothing, a path, a shell command or a program. HostPrinter then keeps
 * that destination and either probes it for a status byte or opens a job on it. Every job is an
 * FdJob around one descriptor, which is the file or device itself or one end of a socket whose
 * other end is a child process's standard input. Closing the job ends the child's input and
 * collects its exit status, so the final result is known only then.
 */
#include "platform/printer_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/replace_file.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace kt4 {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// `name` on a ':'-separated search path; only absolute directories are searched.
std::string find_on_path(const std::string& name, const std::string& search_path) {
    // A name containing a slash is taken as a path and the search path is ignored, as a shell
    // does.
    if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
    std::size_t start = 0;
    // The bound includes the end position, and the last piece sets start to size + 1, which ends
    // the loop. For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14.
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string::npos) end = search_path.size();
        const std::string dir = search_path.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
            if (is_executable_file(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string first_word(const std::string& command) {
    std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    // Stops at shell operators as well as blanks, so "lpr>log" and "lpr | cat" both give "lpr".
    const std::size_t end = command.find_first_of(" \t<>|;&()", start);
    return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A print job written to a file or device, or to the socket a command reads (`command`,
// waited for when the job ends). A stream socket rather than a pipe: a command that stops
// reading gives a failed write (MSG_NOSIGNAL), not a SIGPIPE that ends kt4.
class FdJob final : public DosFile {
public:
    // Takes ownership of the descriptor. A command of -1 means there is no child to wait for and
    // that write() must not use send(), which works only on sockets.
    explicit FdJob(UniqueFd fd, pid_t command = -1) : fd_(std::move(fd)), command_(command) {}
    ~FdJob() override { close(); }
    long read(void*, std::size_t) override { return -1; }
    // Repeats until everything is accepted, since one call may take only part. If 600 of 1000
    // bytes went out before an error, it returns 600; -1 means that nothing was written.
    long write(const void* data, std::size_t count) override {
        if (!fd_) return -1;
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t sent = command_ >= 0 ? ::send(fd_.get(), bytes + done, count - done, MSG_NOSIGNAL)
                                               : ::write(fd_.get(), bytes + done, count - done);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return done ? static_cast<long>(done) : -1;
            }
            done += static_cast<std::size_t>(sent);
        }
        return static_cast<long>(done);
    }
    long length() override { return -1; }
    bool flush() override { return static_cast<bool>(fd_); }
    // Ends the job (and waits for the command); false when it failed.
    bool close() override {
        if (!fd_) return ok_;
        // The descriptor must be closed before waiting: a command that reads to the end of its
        // input would otherwise never exit, and waitpid would block forever.
        ok_ = fd_.close();
        if (command_ >= 0) {
            int status = 0;
            pid_t reaped;
            do reaped = ::waitpid(command_, &status, 0);
            while (reaped < 0 && errno == EINTR);
            // Success needs a normal exit with status 0; death by a signal counts as failure. So
            // does a command the shell cannot find, which shows up only here because the shell
            // itself started.
            ok_ = ok_ && reaped == command_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return ok_;
    }

private:
    UniqueFd fd_;
    pid_t command_;
    bool ok_ = true;
};

std::unique_ptr<DosFile> spawn_job(const std::vector<std::string>& args) {
    int sv[2];
    // Close-on-exec keeps our end out of the child. If the child inherited it, its input would
    // never reach end of file.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return nullptr;
    UniqueFd ours(sv[0]);
    // Our copy closes on return. While it stayed open, sending to a command that had exited would
    // not fail.
    const UniqueFd theirs(sv[1]);  // the command's copy is made by the spawn
    ::shutdown(ours.get(), SHUT_RD);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    // The command's messages ("request id is ...") would land on the screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Must follow the opening of /dev/null on 1, because it copies whatever 1 is at that moment.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn call.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No PATH search is done, so argv[0] has to be a path. The error comes back as the return
    // value, not in errno.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return nullptr;
    return std::make_unique<FdJob>(std::move(ours), pid);
}

}  // namespace

PrinterDestination printer_destination_from(const std::string& kt4_prn, const std::string& host_path) {
    PrinterDestination destination;
    destination.search_path = host_path;
    if (!kt4_prn.empty()) {
        if (kt4_prn.front() == '|') {
            const std::string command = kt4_prn.substr(1);
            // A bar followed only by blanks selects no printer; it does not fall back to lp.
            if (command.find_first_not_of(" \t") == std::string::npos) return destination;
            destination.kind = PrinterDestination::Kind::command;
            destination.target = command;
        } else {
            destination.kind = PrinterDestination::Kind::path;
            destination.target = kt4_prn;
        }
        return destination;
    }
    const std::string lp = find_on_path("lp", host_path);
    if (!lp.empty()) {
        destination.kind = PrinterDestination::Kind::program;
        destination.target = lp;
    }
    return destination;
}

PrinterDestination printer_destination_from_environment() {
    const char* prn = std::getenv("KT4_PRN");
    const char* path = std::getenv("PATH");
    return printer_destination_from(prn ? prn : "", path ? path : "");
}

HostPrinter::HostPrinter(PrinterDestination destination) : destination_(std::move(destination)) {}

std::uint8_t HostPrinter::status() const {
    constexpr std::uint8_t ready = printer_bits::selected | printer_bits::not_busy;
    switch (destination_.kind) {
    case PrinterDestination::Kind::none:
        return 0x00;
    case PrinterDestination::Kind::program:
        return is_executable_file(destination_.target) ? ready : printer_bits::io_error;
    case PrinterDestination::Kind::command: {
        if (!is_executable_file("/bin/sh")) return printer_bits::io_error;
        const std::string word = first_word(destination_.target);
        // Only the first word is checked: "a2ps | lp" reads as ready once a2ps is found.
        return !word.empty() && !find_on_path(word, destination_.search_path).empty() ? ready
                                                                                       : printer_bits::io_error;
    }
    case PrinterDestination::Kind::path: {
        const std::string& path = destination_.target;
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return printer_bits::io_error;
            // As the DOS view: no write bit at all is read-only, even for root.
            if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return printer_bits::io_error;
            // Opened only as a probe and closed at once. Without O_CREAT or O_TRUNC it leaves the
            // file as it was, and O_NONBLOCK makes a FIFO without a reader fail instead of
            // hanging.
            const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            return fd ? ready : printer_bits::io_error;
        }
        // The file could not be looked up, so what counts is whether open_job() could create it in
        // its directory.
        const std::string dir = parent_directory(path);
        struct stat ds{};
        if (::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) || (ds.st_mode & 0222) == 0 ||
            ::access(dir.c_str(), W_OK | X_OK) != 0)
            return printer_bits::io_error;
        return ready;
    }
    }
    return 0x00;
}

std::unique_ptr<DosFile> HostPrinter::open_job() const {
    switch (destination_.kind) {
    case PrinterDestination::Kind::none:
        return nullptr;
    case PrinterDestination::Kind::path: {
        struct stat st{};
        // The same read-only rule as in status(), needed because root's open would succeed
        // regardless of the mode bits.
        if (::stat(destination_.target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
            return nullptr;
        // Appended, so a report printed as several jobs lands whole.
        UniqueFd fd(::open(destination_.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
        if (!fd) return nullptr;
        return std::make_unique<FdJob>(std::move(fd));
    }
    case PrinterDestination::Kind::command:
        return spawn_job({"/bin/sh", "-c", destination_.target});
    case PrinterDestination::Kind::program:
        return spawn_job({destination_.target});
    }
    return nullptr;
}

std::function<std::unique_ptr<DosFile>()> HostPrinter::opener() const {
    // Captures a copy of the destination, so the function stays usable after this HostPrinter is
    // gone.
    return [destination = destination_]() { return HostPrinter(destination).open_job(); };
}

}  // namespace kt4
