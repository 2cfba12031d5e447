// The producer's description: heartbeat management, the statistics ids and the stream settings.
#include "api/producer_description.h"

#include <cstdio>

namespace corvan {

namespace {

// Register addresses match ProducerRegisters; statistic ids match DSGetStreamInfo.
constexpr const char* kDescription = R"xml(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Corvan" VendorName="Dalo" ToolTip="GigE Vision transport layer"
    StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    ProductGuid="6F0B1C52-3E1D-4C1A-9A53-2E7B5D0C4A11" VersionGuid="0C2E8F71-5B44-4E3A-8D6F-91A7C3B2D510"
    xmlns="http://www.genicam.org/GenApi/Version_1_1"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="http://www.genicam.org/GenApi/Version_1_1 GenApiSchema_Version_1_1.xsd">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>HeartBeatMgmt</pFeature>
    <pFeature>StatsIds</pFeature>
    <pFeature>StreamSettings</pFeature>
  </Category>
  <Category Name="StreamSettings">
    <ToolTip>How the receiver recovers missing packets; taken at the next acquisition start.</ToolTip>
    <pFeature>StreamResendEnabled</pFeature>
    <pFeature>StreamPacketTimeoutMs</pFeature>
    <pFeature>StreamResendTimeoutMs</pFeature>
    <pFeature>StreamResendMaxRetries</pFeature>
    <pFeature>StreamFrameTimeoutMs</pFeature>
    <pFeature>StreamSocketBufferKiB</pFeature>
    <pFeature>StreamDirectPlacement</pFeature>
    <pFeature>StreamReceivePath</pFeature>
    <pFeature>StreamRingPermitted</pFeature>
    <pFeature>StreamPacketSizeNegotiation</pFeature>
  </Category>
  <Enumeration Name="HeartBeatMgmt">
    <ToolTip>Whether the producer keeps control of its devices with heartbeat reads.</ToolTip>
    <EnumEntry Name="Disabled"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Enabled"><Value>1</Value></EnumEntry>
    <pValue>HeartBeatMgmtReg</pValue>
  </Enumeration>
  <IntReg Name="HeartBeatMgmtReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Enumeration Name="StatsIds">
    <ToolTip>The stream statistics; each entry's value is its stream information id.</ToolTip>
    <EnumEntry Name="FramesDelivered"><Value>0</Value></EnumEntry>
    <EnumEntry Name="FramesComplete"><Value>1400</Value></EnumEntry>
    <EnumEntry Name="FramesIncomplete"><Value>1401</Value></EnumEntry>
    <EnumEntry Name="FramesSkipped"><Value>1409</Value></EnumEntry>
    <EnumEntry Name="PacketsReceived"><Value>1402</Value></EnumEntry>
    <EnumEntry Name="ResendRequests"><Value>1404</Value></EnumEntry>
    <EnumEntry Name="PacketsRecovered"><Value>1405</Value></EnumEntry>
    <EnumEntry Name="PacketsMissing"><Value>1403</Value></EnumEntry>
    <EnumEntry Name="PacketsDropped"><Value>1408</Value></EnumEntry>
    <EnumEntry Name="BandwidthMbps"><Value>1406</Value></EnumEntry>
    <EnumEntry Name="FrameRate"><Value>1407</Value></EnumEntry>
    <EnumEntry Name="BuffersQueued"><Value>2</Value></EnumEntry>
    <EnumEntry Name="BuffersAwaiting"><Value>4</Value></EnumEntry>
    <pValue>StatsIdsReg</pValue>
  </Enumeration>
  <IntReg Name="StatsIdsReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0008</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamResendEnabled">
    <ToolTip>1: ask the device to resend missing packets; 0: never ask.</ToolTip>
    <pValue>StreamResendEnabledReg</pValue><Min>0</Min><Max>1</Max>
  </Integer>
  <IntReg Name="StreamResendEnabledReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0010</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamPacketTimeoutMs">
    <ToolTip>Milliseconds a gap in a frame may stay open before its packets are asked for.</ToolTip>
    <pValue>StreamPacketTimeoutMsReg</pValue><Min>1</Min><Max>10000</Max><Unit>ms</Unit>
  </Integer>
  <IntReg Name="StreamPacketTimeoutMsReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0014</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamResendTimeoutMs">
    <ToolTip>Milliseconds to wait for resent packets before asking again.</ToolTip>
    <pValue>StreamResendTimeoutMsReg</pValue><Min>1</Min><Max>10000</Max><Unit>ms</Unit>
  </Integer>
  <IntReg Name="StreamResendTimeoutMsReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0018</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamResendMaxRetries">
    <ToolTip>Resend requests per missing packet before the frame is given up as incomplete.</ToolTip>
    <pValue>StreamResendMaxRetriesReg</pValue><Min>0</Min><Max>100</Max>
  </Integer>
  <IntReg Name="StreamResendMaxRetriesReg">
    <Visibility>Invisible</Visibility>
    <Address>0x001C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamFrameTimeoutMs">
    <ToolTip>Milliseconds after its first packet by which a frame is delivered, complete or not.</ToolTip>
    <pValue>StreamFrameTimeoutMsReg</pValue><Min>10</Min><Max>100000</Max><Unit>ms</Unit>
  </Integer>
  <IntReg Name="StreamFrameTimeoutMsReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0020</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamSocketBufferKiB">
    <ToolTip>Receive buffer asked of the kernel for each stream socket (capped by net.core.rmem_max).</ToolTip>
    <pValue>StreamSocketBufferKiBReg</pValue><Min>64</Min><Max>1048576</Max><Unit>KiB</Unit>
  </Integer>
  <IntReg Name="StreamSocketBufferKiBReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0024</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamDirectPlacement">
    <ToolTip>1: payloads go straight into their place in the buffer where it can be predicted; 0: always through a staging copy.</ToolTip>
    <Visibility>Guru</Visibility>
    <pValue>StreamDirectPlacementReg</pValue><Min>0</Min><Max>1</Max>
  </Integer>
  <IntReg Name="StreamDirectPlacementReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0028</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Enumeration Name="StreamReceivePath">
    <ToolTip>How streams take their packets in: Ring reads them from a packet-socket ring (needs CAP_NET_RAW), Socket from the UDP socket, Auto the ring where permitted.</ToolTip>
    <Visibility>Expert</Visibility>
    <EnumEntry Name="Auto"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Socket"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Ring"><Value>2</Value></EnumEntry>
    <pValue>StreamReceivePathReg</pValue>
  </Enumeration>
  <IntReg Name="StreamReceivePathReg">
    <Visibility>Invisible</Visibility>
    <Address>0x002C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Boolean Name="StreamRingPermitted">
    <ToolTip>Whether this process may open the packet-socket ring (it holds CAP_NET_RAW; grant it with setcap cap_net_raw+ep on the program).</ToolTip>
    <Visibility>Expert</Visibility>
    <pValue>StreamRingPermittedReg</pValue>
    <OnValue>1</OnValue><OffValue>0</OffValue>
  </Boolean>
  <IntReg Name="StreamRingPermittedReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0030</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="StreamPacketSizeNegotiation">
    <ToolTip>1: a new stream asks the device for test packets and streams with the largest packet size up to the configured one that reaches this host; 0: the configured size is used as it is.</ToolTip>
    <Visibility>Expert</Visibility>
    <pValue>StreamPacketSizeNegotiationReg</pValue><Min>0</Min><Max>1</Max>
  </Integer>
  <IntReg Name="StreamPacketSizeNegotiationReg">
    <Visibility>Invisible</Visibility>
    <Address>0x0034</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>GrabberPort</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Port Name="GrabberPort"/>
</RegisterDescription>
)xml";

} // namespace

const std::string& producerDescription() {
    static const std::string text(kDescription);
    return text;
}

std::string producerDescriptionUrl() {
    char url[64];
    std::snprintf(url, sizeof url, "local:corvan.xml;%X;%zX", kProducerDescriptionAddress,
                  producerDescription().size());
    return url;
}

} // namespace corvan
