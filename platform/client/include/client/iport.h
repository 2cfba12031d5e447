// _IPort: the register access a feature explorer is given, reporting by result code.
#pragma once

#include <cstdint>

namespace client {

// Result codes of _IPort, with the values an explorer knows.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// The two register calls a feature explorer makes. Bytes pass unchanged; callable from any thread.
class _IPort {
public:
    virtual ~_IPort() = default;
    virtual HRESULT Read(int64_t address, void* buffer, int64_t length) = 0;
    virtual HRESULT Write(int64_t address, const void* buffer, int64_t length) = 0;

protected:
    _IPort() = default;
    _IPort(const _IPort&) = default;
    _IPort& operator=(const _IPort&) = default;
};

} // namespace client
