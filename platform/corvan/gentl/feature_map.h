// The node map of a GenTL module (system, interface, device, data stream): features backed by a small
// register space the producer serves itself through the module's port, and the GenICam description of
// them, generated from the same table so that addresses always agree.
//
// Layout: 8-byte little-endian integer registers from 0x1000, 256-byte string registers from 0x10000,
// the description text at 0x100000 (its URL says where). Built once by its module, then read-only;
// the getters and setters guard the module state they touch. read() and write() are thread-safe.
#pragma once

#include <corvan_gentl.h>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvan::gentl {

class FeatureMap {
public:
    using IntGet = std::function<int64_t()>;
    using IntSet = std::function<GC_ERROR(int64_t)>;
    using TextGet = std::function<std::string()>;
    enum class Show { Beginner, Expert, Invisible };

    // `file` names the description in its URL ("TLSystem.xml").
    FeatureMap(std::string model, std::string file);

    // Integer; read-only without `set`. `max` (when given) is its maximum, read each time.
    void addInteger(std::string name, std::string tip, IntGet get, IntSet set = {}, IntGet max = {},
                    const char* representation = nullptr);
    void addBoolean(std::string name, std::string tip, IntGet get);
    void addString(std::string name, std::string tip, TextGet get);
    void addEnumeration(std::string name, std::string tip,
                        std::vector<std::pair<std::string, int64_t>> entries, IntGet get, IntSet set = {});
    void addCommand(std::string name, std::string tip, std::function<GC_ERROR()> run);
    // Marks `selected` as depending on `selector` (an integer added before).
    void select(const std::string& selector, std::vector<std::string> selected);
    // Builds the description; call once after the features are added.
    void finish();

    const std::string& description() const { return description_; }
    std::string url() const;
    GC_ERROR read(uint64_t address, void* buffer, size_t& size) const;
    GC_ERROR write(uint64_t address, const void* buffer, size_t& size);

    static constexpr uint64_t kIntegerBase = 0x1000;
    static constexpr uint64_t kStringBase = 0x10000;
    static constexpr uint64_t kStringLength = 256;
    static constexpr uint64_t kDescriptionAddress = 0x100000;

private:
    enum class Type { Integer, Boolean, String, Enumeration, Command };
    struct Feature {
        Type type;
        std::string name;
        std::string tip;
        uint64_t address{0};
        IntGet get;
        IntSet set;
        IntGet max;
        uint64_t maxAddress{0};
        TextGet text;
        std::function<GC_ERROR()> run;
        std::vector<std::pair<std::string, int64_t>> entries;
        std::vector<std::string> selected;
        const char* representation{nullptr};
    };
    Feature& add(Type type, std::string name, std::string tip);

    std::string model_;
    std::string file_;
    std::vector<Feature> features_;
    uint64_t nextInteger_{kIntegerBase};
    uint64_t nextString_{kStringBase};
    std::string description_;
};

} // namespace corvan::gentl
