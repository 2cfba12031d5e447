// Register lookups in a description.
#include "feature_registers.h"

#include "tool_session.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvan::tool {

namespace {
// Finds the register behind a named feature in a device description and reads or writes it through
// the port. A name goes to node(), the element to registerOf(), which follows pValue links to a
// plain register, and its Address, Length and Endianess then steer the port access. The document
// is parsed once in the constructor and only searched afterwards. Numbers may be decimal or
// 0x-prefixed, and an absent element reads as 0.
uint64_t number(const pugi::xml_node& n) {
    return std::strtoull(n.text().get(), nullptr, 0);
}
} // namespace

FeatureRegisters::FeatureRegisters(const std::string& description) {
    doc_.load_buffer(description.data(), description.size());
}

pugi::xml_node FeatureRegisters::node(const std::string& name) const {
    // EnumEntry elements carry Name attributes too; skipping them keeps an entry from hiding a
    // feature of the same name.
    return doc_.find_node([&](const pugi::xml_node& n) {
        return name == n.attribute("Name").value() && std::strcmp(n.name(), "EnumEntry") != 0;
    });
}

pugi::xml_node FeatureRegisters::registerOf(pugi::xml_node n, int depth) const {
    // The depth limit ends a pValue cycle: at most five elements, depths 0 to 4, are looked at.
    if (!n || depth > 4) {
        return {};
    }
    const std::string kind = n.name();
    if ((kind == "IntReg" || kind == "MaskedIntReg") && n.child("Address") && n.child("Length")) {
        return n;
    }
    if (kind == "Integer" || kind == "Command") {
        if (const auto p = n.child("pValue")) {
            return registerOf(node(p.text().get()), depth + 1);
        }
    }
    return {};
}

std::optional<uint64_t> FeatureRegisters::readInteger(PORT_HANDLE port, const std::string& name) const {
    const auto n = node(name);
    // A literal Value needs no port access, so it answers before any register is looked for.
    if (std::strcmp(n.name(), "Integer") == 0 && n.child("Value")) {
        return number(n.child("Value"));
    }
    const auto reg = registerOf(n);
    if (!reg) {
        return std::nullopt;
    }
    const uint64_t address = number(reg.child("Address"));
    const auto length = static_cast<uint32_t>(number(reg.child("Length")));
    // More than eight bytes would not fit the 64-bit result.
    if (length == 0 || length > 8) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(length);
    uint32_t size = length;
    check(GCReadData(port, address, bytes.data(), &size), "GCReadData");
    const bool little = std::strcmp(reg.child("Endianess").text().get(), "LittleEndian") == 0;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Builds the value from the most significant byte down: 00 00 10 00 in big-endian order
        // and 00 10 00 00 in little-endian order both give 4096.
        value = (value << 8) | bytes[little ? length - 1 - i : i];
    }
    return value;
}

bool FeatureRegisters::execute(PORT_HANDLE port, const std::string& name) const {
    const auto n = node(name);
    const auto reg = registerOf(n);
    if (!reg || !n.child("CommandValue") || number(reg.child("Length")) != 4) {
        return false;
    }
    const auto value = static_cast<uint32_t>(number(n.child("CommandValue")));
    const bool little = std::strcmp(reg.child("Endianess").text().get(), "LittleEndian") == 0;
    // writeRegister sends big-endian, so a little-endian register needs swapped input: 1 becomes
    // 0x01000000 and goes out as 01 00 00 00.
    writeRegister(port, number(reg.child("Address")), little ? __builtin_bswap32(value) : value);
    return true;
}

} // namespace corvan::tool
