// What the explorer asks of a node: its kind, its value as text, whether and why it is locked.
#pragma once

#include <GenApi/GenApi.h>
#include <QString>

namespace explorer::detail {

// Texts of the engine are UTF-8.
inline QString toQString(const GenICam::gcstring& value) {
    return QString::fromUtf8(value.c_str());
}

enum class FeatureKind { Category, Integer, Float, Enumeration, Boolean, Command, String, Register, Other };

FeatureKind kindOf(GenApi::INode& node);

// The value as the tree shows it: the representation and unit of numbers, an enumeration entry's display
// name, register bytes in hexadecimal. Raises what the engine raises.
QString valueText(GenApi::INode& node, FeatureKind kind);

// Readable but not writable although neither the description nor what the node writes to forbids it:
// a pIsLocked condition holds.
bool isLockedByDevice(GenApi::INode& node, GenApi::EAccessMode access);

// A node's display name, or its name when it has none.
QString displayNameOf(const GenApi::INode& node);
// What an enumeration entry is shown as: its display name, else its symbolic.
QString entryTextOf(GenApi::IEnumEntry& entry);

// "Integer", "Enumeration", ...: the interface the user works with.
QString kindName(FeatureKind kind);

} // namespace explorer::detail
