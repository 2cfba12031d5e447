// Writing a device configuration file with pugixml, saved through QSaveFile so that a failed write
// never leaves half a file in place of the old one.
#include "config/dcf_writer.h"

#include "config/dcf_format.h"

#include <QSaveFile>
#include <QString>
#include <pugixml.hpp>
#include <sstream>

namespace varda {

struct DcfWriter::Document {
    pugi::xml_document xml;
    pugi::xml_node root;
};

DcfWriter::DcfWriter() : document_(std::make_unique<Document>()) {
    document_->root = document_->xml.append_child(kDcfRootElement);
}

DcfWriter::~DcfWriter() = default;

void DcfWriter::add(const char* element, const std::string& name, const std::string& value) {
    pugi::xml_node feature = document_->root.append_child(element);
    feature.append_attribute(kDcfNameAttribute).set_value(name.c_str());
    feature.text().set(value.c_str());
}

std::string DcfWriter::text() const {
    std::ostringstream out;
    document_->xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::string DcfWriter::save(const std::string& path) const {
    const std::string bytes = text();
    QSaveFile file(QString::fromStdString(path));
    const auto failure = [&file, &path] {
        return "Cannot write the file '" + path + "': " + file.errorString().toStdString() + ".";
    };
    if (!file.open(QIODevice::WriteOnly))
        return failure();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return failure();
    }
    if (!file.commit())
        return failure();
    return {};
}

} // namespace varda
