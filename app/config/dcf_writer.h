// Writing a device configuration file: the root element and one element per feature, in order.
#pragma once

#include <memory>
#include <string>

namespace varda {

// Collects the features of one export and saves them. Used by one thread at a time.
class DcfWriter {
public:
    DcfWriter();
    ~DcfWriter();
    DcfWriter(const DcfWriter&) = delete;
    DcfWriter& operator=(const DcfWriter&) = delete;

    // Appends <element Name="name">value</element> to the root element.
    void add(const char* element, const std::string& name, const std::string& value);

    // The document as UTF-8 text with an XML declaration, one element per line.
    std::string text() const;

    // Replaces the file at path with the document, all or nothing: an existing file stays as it was
    // when writing fails. Returns why it failed, empty on success. Does file I/O.
    std::string save(const std::string& path) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace varda
