// The UDP checksum of a datagram still in the receive ring, for datagrams the kernel has not checked.
//
// Reentrant: pure functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvan {

// The ones' complement sum of `n` bytes taken as big-endian 16-bit words (an odd last byte padded with
// a zero byte), folded to 16 bits. Sums many bytes per step in the machine's byte order: the ones'
// complement sum does not depend on the order in which words are added, and swapping the bytes of
// every word swaps the bytes of the sum.
uint16_t onesComplementSum(const uint8_t* p, size_t n);

// Whether the UDP datagram at `udp` (`udpLength` bytes, header included) inside the IPv4 packet at `ip`
// carries a correct checksum. A datagram without one (checksum field 0) is the caller's to accept.
bool udpChecksumOk(const uint8_t* ip, const uint8_t* udp, size_t udpLength);

} // namespace corvan
