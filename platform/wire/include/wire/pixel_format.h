// The pixel-format codes of GigE Vision: one table for the simulator, the recorder and their tests.
#pragma once

#include <cstdint>

namespace wire {

// GigE Vision pixel-format codes as GVSP leaders carry them (32-bit, bits 16-23 give the bits per pixel).
namespace pfnc {
inline constexpr uint32_t Mono8 = 0x01080001;
inline constexpr uint32_t Mono10 = 0x01100003;
inline constexpr uint32_t Mono10Packed = 0x010C0004;
inline constexpr uint32_t Mono12 = 0x01100005;
inline constexpr uint32_t Mono12Packed = 0x010C0006;
inline constexpr uint32_t Mono16 = 0x01100007;
inline constexpr uint32_t BayerGR8 = 0x01080008;
inline constexpr uint32_t BayerRG8 = 0x01080009;
inline constexpr uint32_t BayerGB8 = 0x0108000A;
inline constexpr uint32_t BayerBG8 = 0x0108000B;
inline constexpr uint32_t BayerGR10 = 0x0110000C;
inline constexpr uint32_t BayerRG10 = 0x0110000D;
inline constexpr uint32_t BayerGB10 = 0x0110000E;
inline constexpr uint32_t BayerBG10 = 0x0110000F;
inline constexpr uint32_t BayerGR12 = 0x01100010;
inline constexpr uint32_t BayerRG12 = 0x01100011;
inline constexpr uint32_t BayerGB12 = 0x01100012;
inline constexpr uint32_t BayerBG12 = 0x01100013;
inline constexpr uint32_t BayerGR10Packed = 0x010C0026;
inline constexpr uint32_t BayerRG10Packed = 0x010C0027;
inline constexpr uint32_t BayerGB10Packed = 0x010C0028;
inline constexpr uint32_t BayerBG10Packed = 0x010C0029;
inline constexpr uint32_t BayerGR12Packed = 0x010C002A;
inline constexpr uint32_t BayerRG12Packed = 0x010C002B;
inline constexpr uint32_t BayerGB12Packed = 0x010C002C;
inline constexpr uint32_t BayerBG12Packed = 0x010C002D;
inline constexpr uint32_t RGB8 = 0x02180014;
inline constexpr uint32_t BGR8 = 0x02180015;
inline constexpr uint32_t YUV411Packed = 0x020C001E;
inline constexpr uint32_t YUV422Packed = 0x0210001F;
inline constexpr uint32_t YUV444Packed = 0x02180020;
inline constexpr uint32_t YUV422_8 = 0x02100032;
} // namespace pfnc

} // namespace wire
