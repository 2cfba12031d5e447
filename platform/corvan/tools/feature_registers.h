// Just enough of a device description for corvan-tool: the register behind an integer feature
// (PayloadSize) and behind a command (AcquisitionStart, AcquisitionStop). Plain IntReg/MaskedIntReg
// chains only; anything needing formula evaluation is reported as not found.
#pragma once

#include "corvan.h"

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace corvan::tool {

class FeatureRegisters {
public:
    explicit FeatureRegisters(const std::string& description);

    std::optional<uint64_t> readInteger(PORT_HANDLE port, const std::string& name) const;
    // Writes the command's value to its register; false when the description has no such plain command.
    bool execute(PORT_HANDLE port, const std::string& name) const;

private:
    pugi::xml_node node(const std::string& name) const;
    pugi::xml_node registerOf(pugi::xml_node n, int depth = 0) const;

    pugi::xml_document doc_;
};

} // namespace corvan::tool
