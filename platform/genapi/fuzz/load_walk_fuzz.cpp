// Fuzz target: load a description, connect an in-memory port, read every node and write some of them.
//
// Input: the description text up to the first zero byte; the bytes after it fill the port's memory
// and choose the writes. Anything but a GenICam exception escaping, a crash, a sanitizer report or a
// hang is a finding.
#include <GenApi/GenApi.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace GenApi;

// Device memory of 64 KiB, repeated over the whole 64-bit address space, so that every address a
// description computes reaches bytes. Addresses in the top sixteenth fail, for the error paths.
class FuzzPort : public IPort {
public:
    explicit FuzzPort(std::span<const uint8_t> fill) {
        if (!fill.empty())
            for (std::size_t i = 0; i < memory_.size(); ++i)
                memory_[i] = fill[i % fill.size()];
    }

    void Read(void* Buffer, int64_t Address, int64_t Length) override {
        check(Address);
        auto* out = static_cast<uint8_t*>(Buffer);
        for (int64_t i = 0; i < Length; ++i)
            out[i] = memory_[at(Address, i)];
    }
    void Write(const void* Buffer, int64_t Address, int64_t Length) override {
        check(Address);
        const auto* in = static_cast<const uint8_t*>(Buffer);
        for (int64_t i = 0; i < Length; ++i)
            memory_[at(Address, i)] = in[i];
    }
    EAccessMode GetAccessMode() const override { return RW; }

private:
    static constexpr std::size_t kSize = 0x10000;
    static std::size_t at(int64_t address, int64_t offset) {
        return static_cast<std::size_t>((static_cast<uint64_t>(address) + static_cast<uint64_t>(offset)) &
                                        (kSize - 1));
    }
    static void check(int64_t address) {
        if (static_cast<uint64_t>(address) >> 60 == 0xF)
            throw GenICam::AccessException("address not mapped", "FuzzPort", 1);
    }
    std::array<uint8_t, kSize> memory_{};
};

// Reads the write operations from the input's tail.
class Choices {
public:
    explicit Choices(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool left(std::size_t count) const { return bytes_.size() - position_ >= count; }
    uint64_t take(std::size_t count) {
        uint64_t value = 0;
        for (std::size_t i = 0; i < count && position_ < bytes_.size(); ++i)
            value = value << 8 | bytes_[position_++];
        return value;
    }
    std::string text(std::size_t most) {
        const std::size_t length = std::min<std::size_t>(take(1) % (most + 1), bytes_.size() - position_);
        std::string value(reinterpret_cast<const char*>(bytes_.data() + position_), length);
        position_ += length;
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Registers up to this length are read whole by the walk; the engine bounds the rest itself.
constexpr int64_t kReadWhole = 4096;

template <typename F>
void guarded(F&& use) {
    try {
        use();
    } catch (const GenICam::GenericException&) {
        // The engine's way of refusing: expected for hostile descriptions.
    }
}

void read(INode* node) {
    guarded([&] { (void)node->GetAccessMode(); });
    guarded([&] {
        NodeList_t children;
        node->GetChildren(children, ctTerminalNodes);
    });
    bool readable = false;
    guarded([&] { readable = IsReadable(node->GetAccessMode()); });
    if (!readable)
        return;
    guarded([&] { (void)CValuePtr(node)->ToString(); });
    if (CIntegerPtr integer = node; integer.IsValid()) {
        guarded([&] { (void)integer->GetValue(); });
        guarded([&] { (void)integer->GetMin(); });
        guarded([&] { (void)integer->GetMax(); });
        guarded([&] { (void)integer->GetInc(); });
    }
    if (CFloatPtr real = node; real.IsValid()) {
        guarded([&] { (void)real->GetValue(); });
        guarded([&] { (void)real->GetMin(); });
        guarded([&] { (void)real->GetMax(); });
    }
    if (CEnumerationPtr enumeration = node; enumeration.IsValid()) {
        guarded([&] {
            NodeList_t entries;
            enumeration->GetEntries(entries);
            (void)enumeration->GetCurrentEntry();
        });
    }
    if (CRegisterPtr reg = node; reg.IsValid()) {
        guarded([&] {
            const int64_t length = reg->GetLength();
            (void)reg->GetAddress();
            if (length > 0 && length <= kReadWhole) {
                std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
                reg->Get(bytes.data(), length);
            }
        });
    }
}

void write(INode* node, Choices& choices) {
    switch (choices.take(1) % 6) {
    case 0:
        guarded([&] { CIntegerPtr(node)->SetValue(static_cast<int64_t>(choices.take(8))); });
        break;
    case 1: {
        const uint64_t bits = choices.take(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        guarded([&] { CFloatPtr(node)->SetValue(value); });
        break;
    }
    case 2: {
        const std::string text = choices.text(24);
        guarded([&] { CValuePtr(node)->FromString(text.c_str()); });
        break;
    }
    case 3:
        guarded([&] {
            CCommandPtr command = node;
            command->Execute();
            (void)command->IsDone();
        });
        break;
    case 4:
        guarded([&] {
            CRegisterPtr reg = node;
            const int64_t length = reg->GetLength();
            if (length > 0 && length <= kReadWhole) {
                std::vector<uint8_t> bytes(static_cast<std::size_t>(length),
                                           static_cast<uint8_t>(choices.take(1)));
                reg->Set(bytes.data(), length);
            }
        });
        break;
    default:
        guarded([&] { node->InvalidateNode(); });
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto split = std::find(input.begin(), input.end(), uint8_t{0});
    const std::string text(input.begin(), split);
    const std::span<const uint8_t> tail =
        split == input.end() ? std::span<const uint8_t>()
                             : input.subspan(static_cast<std::size_t>(split - input.begin()) + 1);

    CNodeMapRef map("Device");
    try {
        map._LoadXMLFromString(text.c_str());
    } catch (const GenICam::GenericException&) {
        return 0;
    }
    FuzzPort port(tail);
    NodeList_t nodes;
    map._GetNodes(nodes);
    for (INode* node : nodes)
        if (node->GetPrincipalInterfaceType() == intfIPort)
            guarded([&] { map._Connect(&port, node->GetName()); });

    for (INode* node : nodes)
        read(node);
    if (nodes.empty())
        return 0;
    Choices choices(tail);
    for (int step = 0; step < 64 && choices.left(3); ++step) {
        INode* node = nodes[static_cast<std::size_t>(choices.take(2) % nodes.size())];
        write(node, choices);
        read(node);
        NodeList_t dependents;
        guarded([&] { node->GetChildren(dependents, ctDependingNodes); });
        for (INode* dependent : dependents)
            read(dependent);
    }
    guarded([&] { map._Poll(1000); });
    guarded([&] { map._InvalidateNodes(); });
    return 0;
}
