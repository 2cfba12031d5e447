// Uses the installed engine from outside: a node map built from a description text over a port of the
// consumer's own, a register written and read back through it, and an engine exception caught by its
// GenICam type (run-time types that cross the library's boundary).
#include <GenApi/GenApi.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char* const kDescription = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Consumer" VendorName="Test" StandardNameSpace="None" SchemaMajorVersion="1"
    SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    ProductGuid="00000000-0000-0000-0000-000000000001" VersionGuid="00000000-0000-0000-0000-000000000002"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>Gain</pFeature>
  </Category>
  <IntReg Name="Gain">
    <Address>0x10</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Sign>Unsigned</Sign>
    <Endianess>BigEndian</Endianess>
  </IntReg>
  <Port Name="Device"/>
</RegisterDescription>
)";

// 64 bytes of device memory.
class MemoryPort : public GenApi::IPort {
public:
    void Read(void* Buffer, int64_t Address, int64_t Length) override {
        std::memcpy(Buffer, memory_ + Address, static_cast<std::size_t>(Length));
    }
    void Write(const void* Buffer, int64_t Address, int64_t Length) override {
        std::memcpy(memory_ + Address, Buffer, static_cast<std::size_t>(Length));
    }
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    const unsigned char* memory() const { return memory_; }

private:
    unsigned char memory_[64] = {};
};

} // namespace

int main() {
    MemoryPort port;
    GenApi::CNodeMapRef map("Consumer");
    try {
        map._LoadXMLFromString(kDescription);
        if (!map._Connect(&port, "Device")) {
            std::fputs("genapi consumer: the Device port did not connect\n", stderr);
            return 1;
        }
        GenApi::CIntegerPtr gain = map._GetNode("Gain");
        gain->SetValue(0x01020304);
        const unsigned char* at = port.memory() + 0x10;
        if (at[0] != 1 || at[1] != 2 || at[2] != 3 || at[3] != 4 ||
            gain->GetValue(false, true) != 0x01020304) {
            std::fputs("genapi consumer: the register did not reach the port big-endian\n", stderr);
            return 1;
        }
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "genapi consumer: %s\n", e.GetDescription());
        return 1;
    }
    try {
        GenApi::CNodeMapRef broken;
        broken._LoadXMLFromString("<not a description/>");
    } catch (const GenICam::GenericException&) {
        return 0;
    }
    std::fputs("genapi consumer: a text that is no description loaded\n", stderr);
    return 1;
}
