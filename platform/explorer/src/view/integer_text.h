// Integer values as text in their GenICam representation: decimal, hexadecimal, IPv4 and MAC addresses.
#pragma once

#include <GenApi/types.h>
#include <QString>
#include <cstdint>
#include <optional>

namespace explorer::detail {

// "0x1A2B" for HexNumber, "169.254.1.2" for IPV4Address (low 32 bits), "00:0C:DF:01:02:03" for
// MACAddress (low 48 bits), otherwise decimal.
QString formatInteger(int64_t value, GenApi::ERepresentation representation);

// The inverse of formatInteger; hexadecimal also without its "0x", MAC groups also separated by '-'.
// Empty for a text that is no value of the representation.
std::optional<int64_t> parseInteger(const QString& text, GenApi::ERepresentation representation);

} // namespace explorer::detail
