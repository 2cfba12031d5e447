// Reading a device configuration file with pugixml, bounded in size, every fault worded for the user.
#include "config/dcf_reader.h"

#include "config/dcf_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace varda {
namespace {

// Closes the descriptor on every path out. Opened without blocking, so that a FIFO without a writer (or
// a device) is refused by its type instead of stopping the import in open(); reads of a regular file
// do not heed the flag.
class ReadFd {
public:
    explicit ReadFd(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
    ~ReadFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    const int fd_;
};

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Reads the whole file into text, or says why not.
std::string readBounded(const std::string& path, std::string& text) {
    const ReadFd file(path);
    if (file.get() < 0)
        return "Cannot open the file " + quoted(path) + ": " + std::strerror(errno) + ".";
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return "Cannot read the file " + quoted(path) + ": " + std::strerror(errno) + ".";
    if (!S_ISREG(status.st_mode))
        return quoted(path) + " is not a file (it is a folder, a pipe or a device) and cannot be a device "
                              "configuration file.";
    constexpr auto kMaxMiB = kDcfMaxFileBytes >> 20;
    const std::string tooLarge = "The file " + quoted(path) + " is larger than " + std::to_string(kMaxMiB) +
                                 " MiB and cannot be a device configuration file.";
    if (static_cast<std::uint64_t>(status.st_size) > kDcfMaxFileBytes)
        return tooLarge;
    // The size may change under us: read up to one byte past the bound and judge what arrived.
    text.resize(kDcfMaxFileBytes + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return "Cannot read the file " + quoted(path) + ": " + std::strerror(errno) + ".";
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kDcfMaxFileBytes)
        return tooLarge;
    text.resize(filled);
    return {};
}

// Line of a byte offset, counted from 1, for the parser's messages.
std::size_t lineOf(const std::string& text, std::ptrdiff_t offset) {
    const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, std::ssize(text));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

std::string trimmed(const char* text) {
    std::string value(text);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto first = std::find_if_not(value.begin(), value.end(), isSpace);
    const auto last = std::find_if_not(value.rbegin(), value.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

DcfContents parseDcfText(const std::string& text, const std::string& path) {
    DcfContents contents;
    pugi::xml_document document;
    // Comments and processing instructions are kept, so that they count as the children they are.
    const pugi::xml_parse_result parsed = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_pi);
    if (!parsed) {
        contents.loadFailure = "The file " + quoted(path) +
                               " is not a device configuration file: " + parsed.description() + " (line " +
                               std::to_string(lineOf(text, parsed.offset)) + ").";
        return contents;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        contents.loadFailure = "The file " + quoted(path) + " has no root element.";
        return contents;
    }
    contents.childCount = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    std::size_t index = 0;
    for (const pugi::xml_node child : root.children()) {
        ++index;
        const std::string where = "child " + std::to_string(index) + " of the element <" + root.name() + ">";
        if (child.type() != pugi::node_element) {
            contents.fault = "The file " + quoted(path) + " is not a device configuration file: " + where +
                             " is not an element.";
            return contents;
        }
        const pugi::xml_attribute name = child.attribute(kDcfNameAttribute);
        if (!name) {
            contents.fault = "The file " + quoted(path) + " is not a device configuration file: <" +
                             child.name() + ">, " + where + ", has no attribute \"" + kDcfNameAttribute +
                             "\".";
            return contents;
        }
        contents.entries.push_back({name.value(), trimmed(child.text().get())});
    }
    return contents;
}

DcfContents readDcfFile(const std::string& path) {
    std::string text;
    if (std::string failure = readBounded(path, text); !failure.empty()) {
        DcfContents contents;
        contents.loadFailure = std::move(failure);
        return contents;
    }
    return parseDcfText(text, path);
}

} // namespace varda
