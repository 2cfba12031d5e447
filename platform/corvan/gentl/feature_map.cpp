// Module node maps: the register space behind the features and the description generated from them.
#include "feature_map.h"

#include <cstdio>
#include <cstring>

namespace corvan::gentl {

namespace {

// Works one character at a time, so an ampersand it has just written is not escaped a second time.
// Quotes pass through unchanged: the result fits the text between tags, not an attribute value.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The buffer has room for the longest result: 2 characters of prefix, 16 digits and the NUL make
// 19.
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The hidden register node that a feature's pValue or pMax refers to. Length, sign and byte order
// here must match how read() and write() lay out a value. NoCache makes the client fetch the value
// again each time, because the getters give live state.
std::string intReg(const std::string& name, uint64_t address, const char* access) {
    return "  <IntReg Name=\"" + name + "\">\n    <Visibility>Invisible</Visibility>\n    <Address>" +
           hex(address) + "</Address>\n    <Length>8</Length>\n    <AccessMode>" + access +
           "</AccessMode>\n    <pPort>TLPort</pPort>\n    <Cachable>NoCache</Cachable>\n"
           "    <Sign>Signed</Sign>\n    <Endianess>LittleEndian</Endianess>\n  </IntReg>\n";
}

} // namespace

FeatureMap::FeatureMap(std::string model, std::string file)
    : model_(std::move(model)), file_(std::move(file)) {}

// Gives the feature the next free address of its kind: strings step by 256, all other types by 8,
// so three plain integers sit at 0x1000, 0x1008 and 0x1010. The reference points into the vector
// and may dangle after the next add(), so callers fill the feature in before they add another.
FeatureMap::Feature& FeatureMap::add(Type type, std::string name, std::string tip) {
    Feature& f = features_.emplace_back();
    f.type = type;
    f.name = std::move(name);
    f.tip = std::move(tip);
    if (type == Type::String) {
        f.address = nextString_;
        nextString_ += kStringLength;
    } else {
        f.address = nextInteger_;
        nextInteger_ += 8;
    }
    return f;
}

// `representation` is kept as a bare pointer that finish() reads, so its text must live at least
// until then; a string literal does.
void FeatureMap::addInteger(std::string name, std::string tip, IntGet get, IntSet set, IntGet max,
                            const char* representation) {
    Feature& f = add(Type::Integer, std::move(name), std::move(tip));
    f.get = std::move(get);
    f.set = std::move(set);
    f.representation = representation;
    // The maximum gets a register of its own right behind the value: if the value is at 0x1000,
    // the maximum is at 0x1008 and the next non-string feature starts at 0x1010.
    if (max) {
        f.max = std::move(max);
        f.maxAddress = nextInteger_;
        nextInteger_ += 8;
    }
}

void FeatureMap::addBoolean(std::string name, std::string tip, IntGet get) {
    add(Type::Boolean, std::move(name), std::move(tip)).get = std::move(get);
}

void FeatureMap::addString(std::string name, std::string tip, TextGet get) {
    add(Type::String, std::move(name), std::move(tip)).text = std::move(get);
}

void FeatureMap::addEnumeration(std::string name, std::string tip,
                                std::vector<std::pair<std::string, int64_t>> entries, IntGet get,
                                IntSet set) {
    Feature& f = add(Type::Enumeration, std::move(name), std::move(tip));
    f.entries = std::move(entries);
    f.get = std::move(get);
    f.set = std::move(set);
}

// The command runs inside the port write that triggers it, and its code becomes the result of that
// write.
void FeatureMap::addCommand(std::string name, std::string tip, std::function<GC_ERROR()> run) {
    add(Type::Command, std::move(name), std::move(tip)).run = std::move(run);
}

// finish() writes the list out for integers alone and reads it when it runs, so call this before
// finish(). An unknown selector name changes nothing.
void FeatureMap::select(const std::string& selector, std::vector<std::string> selected) {
    for (Feature& f : features_) {
        if (f.name == selector) {
            f.selected = std::move(selected);
        }
    }
}

// Both numbers are hex without a prefix, the form that parseLocal() in gentl_api.cpp takes apart.
// The size is that of the built text, so the URL is right only after finish(): a text of 4096
// bytes gives "local:TLSystem.xml;100000;1000".
std::string FeatureMap::url() const {
    char text[160];
    std::snprintf(text, sizeof text, "local:%s;%llX;%zX", file_.c_str(),
                  static_cast<unsigned long long>(kDescriptionAddress), description_.size());
    return text;
}

// Goes over the features twice: first the Root category names them, then each gets its node and
// registers. Each GUID ends in two computed digits so that its last group keeps 12: `10 + size %
// 90` stays within 10 to 99, and the 12 characters of "TLSystem.xml" give 22.
void FeatureMap::finish() {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<RegisterDescription ModelName=\"" +
                    model_ +
                    "\" VendorName=\"Dalo\" ToolTip=\"GenTL module of the Corvan producer\"\n"
                    "    StandardNameSpace=\"None\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" "
                    "SchemaSubMinorVersion=\"0\"\n"
                    "    MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\"\n"
                    "    ProductGuid=\"3C1F5E2A-7B9D-4E10-8A42-6D0E5B7C9A" +
                    std::string(model_.size() % 2 ? "01" : "02") +
                    "\" VersionGuid=\"9A4D2C7E-1F3B-4A58-B6E0-2C8D7F1E5B" +
                    std::to_string(10 + file_.size() % 90) +
                    "\"\n"
                    "    xmlns=\"http://www.genicam.org/GenApi/Version_1_1\"\n"
                    "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                    "    xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1 "
                    "GenApiSchema_Version_1_1.xsd\">\n"
                    "  <Category Name=\"Root\" NameSpace=\"Standard\">\n";
    for (const Feature& f : features_) {
        x += "    <pFeature>" + f.name + "</pFeature>\n";
    }
    x += "  </Category>\n";
    for (const Feature& f : features_) {
        const std::string head = " Name=\"" + f.name + "\" NameSpace=\"Standard\">\n    <ToolTip>" +
                                 escaped(f.tip) + "</ToolTip>\n";
        switch (f.type) {
        case Type::Integer:
            x += "  <Integer" + head + "    <pValue>" + f.name + "Reg</pValue>\n";
            // A minimum of 0 is written along with the maximum; without `max` the node states
            // neither bound.
            if (f.max) {
                x += "    <Min>0</Min>\n    <pMax>" + f.name + "MaxReg</pMax>\n";
            }
            if (f.representation) {
                x += std::string("    <Representation>") + f.representation + "</Representation>\n";
            }
            for (const std::string& s : f.selected) {
                x += "    <pSelected>" + s + "</pSelected>\n";
            }
            // The access mode follows the same test as write(): without a setter the register is
            // RO here and refused with GC_ERR_ACCESS_DENIED there.
            x += "  </Integer>\n" + intReg(f.name + "Reg", f.address, f.set ? "RW" : "RO");
            if (f.max) {
                x += intReg(f.name + "MaxReg", f.maxAddress, "RO");
            }
            break;
        case Type::Boolean:
            x += "  <Boolean" + head + "    <pValue>" + f.name +
                 "Reg</pValue>\n    <OnValue>1</OnValue>\n    <OffValue>0</OffValue>\n  </Boolean>\n" +
                 intReg(f.name + "Reg", f.address, "RO");
            break;
        case Type::Enumeration:
            x += "  <Enumeration" + head;
            for (const auto& [entry, value] : f.entries) {
                x += "    <EnumEntry Name=\"" + entry + "\" NameSpace=\"Standard\">\n      <Value>" +
                     std::to_string(value) + "</Value>\n    </EnumEntry>\n";
            }
            x += "    <pValue>" + f.name + "Reg</pValue>\n  </Enumeration>\n" +
                 intReg(f.name + "Reg", f.address, f.set ? "RW" : "RO");
            break;
        case Type::Command:
            x += "  <Command" + head + "    <pValue>" + f.name +
                 "Reg</pValue>\n    <CommandValue>1</CommandValue>\n  </Command>\n" +
                 intReg(f.name + "Reg", f.address, "RW");
            break;
        case Type::String:
            // A string is a register node itself, so it has no separate "Reg" node as the other
            // types do.
            x += "  <StringReg" + head + "    <Address>" + hex(f.address) + "</Address>\n    <Length>" +
                 std::to_string(kStringLength) +
                 "</Length>\n    <AccessMode>RO</AccessMode>\n    <pPort>TLPort</pPort>\n"
                 "    <Cachable>NoCache</Cachable>\n  </StringReg>\n";
            break;
        }
    }
    // The port node must bear the name that the registers give as their pPort, or they would have
    // nothing to read through.
    x += "  <Port Name=\"TLPort\" NameSpace=\"Standard\"/>\n</RegisterDescription>\n";
    description_ = std::move(x);
}

// Addresses from 0x100000 up belong to the description; below that the features are searched in
// the order they were added. The getter runs on the caller's thread at each read, and `size` is
// left as it was.
GC_ERROR FeatureMap::read(uint64_t address, void* buffer, size_t& size) const {
    auto* out = static_cast<uint8_t*>(buffer);
    if (address >= kDescriptionAddress) {
        const uint64_t offset = address - kDescriptionAddress;
        // Reads may run past the end of the text (rounded up to whole words): the rest reads as zeros.
        if (offset > description_.size() || size > (1u << 24)) {
            return GC_ERR_INVALID_ADDRESS;
        }
        // With a text of 1000 bytes, a read of 8 at offset 996 copies 4 bytes and clears 4. An
        // offset equal to the length is still accepted and gives zeros alone.
        const size_t n = std::min<size_t>(size, description_.size() - offset);
        std::memcpy(out, description_.data() + offset, n);
        std::memset(out + n, 0, size - n);
        return GC_ERR_SUCCESS;
    }
    for (const Feature& f : features_) {
        if (f.type == Type::String && address >= f.address && address + size <= f.address + kStringLength) {
            std::string text = f.text();
            // Cuts or pads the text to 255 characters; the string's own terminator is the 256th
            // byte, so a whole-register read ends in NUL even when the getter's text was longer.
            text.resize(kStringLength - 1, '\0');
            std::memcpy(out, text.data() + (address - f.address), size);
            return GC_ERR_SUCCESS;
        }
        const bool value = f.type != Type::String && address >= f.address && address + size <= f.address + 8;
        const bool max = f.max && address >= f.maxAddress && address + size <= f.maxAddress + 8;
        if (value || max) {
            // A command reads as 0, not as its command value 1, because write() has run it to its
            // end before returning; a client that polls for completion sees it done at once.
            const int64_t v = max ? f.max() : (f.type == Type::Command ? 0 : f.get());
            uint8_t bytes[8];
            // Builds little-endian bytes whatever the host's order: 0x0102 becomes 02 01 and six
            // zeros. The cast to unsigned makes the shift of a negative value bring in zeros.
            for (int i = 0; i < 8; ++i) {
                bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
            }
            // A read may start inside a register: 4 bytes at 0x1004 give the upper half of the
            // integer at 0x1000.
            std::memcpy(out, bytes + (address - (max ? f.maxAddress : f.address)), size);
            return GC_ERR_SUCCESS;
        }
    }
    return GC_ERR_INVALID_ADDRESS;
}

// Unlike read(), this takes a register by its exact start address. Strings and maximum registers
// are not matched at all, so a write to them ends as GC_ERR_INVALID_ADDRESS rather than as a
// refused access.
GC_ERROR FeatureMap::write(uint64_t address, const void* buffer, size_t& size) {
    for (Feature& f : features_) {
        if (f.type == Type::String || f.address != address) {
            continue;
        }
        if (size != 8) {
            return GC_ERR_INVALID_ADDRESS; // whole registers only
        }
        const auto* in = static_cast<const uint8_t*>(buffer);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= uint64_t{in[i]} << (8 * i);
        }
        // Writing the CommandValue of the description starts the command; other values are refused
        // without running it.
        if (f.type == Type::Command) {
            return v == 1 ? f.run() : GC_ERR_INVALID_VALUE;
        }
        if (!f.set) {
            return GC_ERR_ACCESS_DENIED;
        }
        // Neither `max` nor the enumeration entries are checked here, so the setter itself has to
        // refuse a value it cannot take.
        return f.set(static_cast<int64_t>(v));
    }
    return GC_ERR_INVALID_ADDRESS;
}

} // namespace corvan::gentl
