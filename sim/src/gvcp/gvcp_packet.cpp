// Building of GVCP acknowledges.
#include "gvcp/gvcp_packet.h"

#include "wire/byte_io.h"

#include <algorithm>

namespace camsim::gvcp {

AckWriter::AckWriter(Status status, uint16_t ackCode, uint16_t ackId) {
    (void)writeAckHeader(buffer_, {static_cast<uint16_t>(status), ackCode, 0, ackId});
    setLength();
}

void AckWriter::putBe16(uint16_t value) {
    wire::storeBe16(buffer_, size_, value);
    size_ += 2;
    setLength();
}

void AckWriter::putBe32(uint32_t value) {
    wire::storeBe32(buffer_, size_, value);
    size_ += 4;
    setLength();
}

void AckWriter::putBytes(std::span<const uint8_t> bytes) {
    const size_t n = std::min(bytes.size(), buffer_.size() - size_);
    std::copy_n(bytes.begin(), n, buffer_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += n;
    setLength();
}

std::span<uint8_t> AckWriter::payload(size_t size) {
    size = std::min(size, buffer_.size() - kHeaderSize);
    if (kHeaderSize + size > size_) {
        size_ = kHeaderSize + size;
        setLength();
    }
    return std::span<uint8_t>(buffer_).subspan(kHeaderSize, size);
}

void AckWriter::setLength() {
    wire::storeBe16(buffer_, 4, static_cast<uint16_t>(size_ - kHeaderSize));
}

} // namespace camsim::gvcp
