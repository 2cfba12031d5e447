// The file a recording goes to, written with plain POSIX calls so that a full disk is seen at once.
#include "recorder/recording_options.h"
#include "recorder/sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace recorder {

namespace {

// Writes a recording to a file descriptor that it opens itself and closes when destroyed. Opening
// empties a file that already exists and throws with the system's reason on failure, so a
// constructed sink holds an open descriptor. Later operations report failure by their return value
// and keep the reason in error_, which a later success does not clear.
class FileSink final : public Sink {
public:
    explicit FileSink(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            throw Error("Cannot create " + path + ": " + std::strerror(errno));
        }
    }
    ~FileSink() override { ::close(fd_); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(std::span<const uint8_t> data) override {
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0) {
                // A signal interrupted the call before it wrote a byte; the same span is tried
                // again.
                if (errno == EINTR) {
                    continue;
                }
                error_ = std::strerror(errno);
                return false;
            }
            // The system may take fewer bytes than asked: after 4096 of 10000, the loop goes on
            // with the last 5904.
            data = data.subspan(static_cast<size_t>(n));
        }
        return true;
    }

    std::optional<uint64_t> seek(int64_t offset, int whence) override {
        const off_t at = ::lseek(fd_, offset, whence);
        if (at < 0) {
            error_ = std::strerror(errno);
            return std::nullopt;
        }
        return static_cast<uint64_t>(at);
    }

    bool flush() override {
        // EINVAL means that the descriptor does not support syncing, as with a pipe, and counts as
        // success.
        if (::fdatasync(fd_) != 0 && errno != EINVAL) {
            error_ = std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string error() const override { return error_; }

private:
    int fd_;
    std::string error_;
};

} // namespace

std::unique_ptr<Sink> openFileSink(const std::string& path) {
    return std::make_unique<FileSink>(path);
}

std::optional<uint64_t> freeBytes(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a.mkv" gives ".", "/a.mkv" gives "/" and "/data/a.mkv" gives "/data", so the file itself
    // need not exist yet.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) {
        return std::nullopt;
    }
    return uint64_t{s.f_bavail} * s.f_frsize;
}

} // namespace recorder
