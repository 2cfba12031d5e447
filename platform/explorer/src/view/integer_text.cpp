// Integer values as text in their GenICam representation.
#include "view/integer_text.h"

#include <QStringList>

namespace explorer::detail {

QString formatInteger(int64_t value, GenApi::ERepresentation representation) {
    // Working on the unsigned bits makes a negative value print as its two's complement: -1 in
    // hexadecimal is 0x followed by sixteen F.
    const auto bits = static_cast<uint64_t>(value);
    switch (representation) {
    case GenApi::HexNumber:
        // Only the digits are put in upper case, so the prefix stays "0x".
        return QStringLiteral("0x") + QString::number(bits, 16).toUpper();
    case GenApi::IPV4Address:
        return QStringLiteral("%1.%2.%3.%4")
            .arg((bits >> 24) & 0xFF)
            .arg((bits >> 16) & 0xFF)
            .arg((bits >> 8) & 0xFF)
            .arg(bits & 0xFF);
    case GenApi::MACAddress: {
        QStringList groups;
        // Takes six bytes from bit 40 downwards, each padded to two digits; bits above the 48th
        // are ignored.
        for (int shift = 40; shift >= 0; shift -= 8)
            groups << QStringLiteral("%1").arg((bits >> shift) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        return groups.join(QLatin1Char(':'));
    }
    default:
        return QString::number(value);
    }
}

namespace {

// Fixed-width groups of unsigned numbers, each at most `limit`, packed most significant first.
std::optional<int64_t> parseGroups(const QStringList& groups, int count, int base, unsigned limit,
                                   int width) {
    if (groups.size() != count)
        return std::nullopt;
    uint64_t packed = 0;
    for (const QString& group : groups) {
        bool ok = false;
        const unsigned part = group.toUInt(&ok, base);
        // The width refuses padded groups such as "0001", whose value alone would pass, and the
        // limit refuses "256" in an address.
        if (!ok || group.isEmpty() || group.size() > width || part > limit)
            return std::nullopt;
        packed = (packed << 8) | part;
    }
    return static_cast<int64_t>(packed);
}

} // namespace

std::optional<int64_t> parseInteger(const QString& text, GenApi::ERepresentation representation) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (representation) {
    case GenApi::HexNumber: {
        QString digits = trimmed;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits = digits.mid(2);
        if (digits.isEmpty())
            return std::nullopt;
        // Parsed as unsigned so that all 64 bits can be given, then reinterpreted as signed; this
        // turns sixteen F back into -1. More than 64 bits clears ok.
        const qulonglong value = digits.toULongLong(&ok, 16);
        return ok ? std::optional<int64_t>(static_cast<int64_t>(value)) : std::nullopt;
    }
    case GenApi::IPV4Address:
        return parseGroups(trimmed.split(QLatin1Char('.')), 4, 10, 255, 3);
    case GenApi::MACAddress: {
        // One '-' anywhere selects that separator, so a text mixing both kinds fails on the group
        // count or on a group's digits.
        const QChar separator = trimmed.contains(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char(':');
        return parseGroups(trimmed.split(separator), 6, 16, 255, 2);
    }
    default: {
        // The base is fixed at 10: "010" is ten and "0x10" is refused, as is a number beyond the
        // signed 64-bit range.
        const qlonglong value = trimmed.toLongLong(&ok, 10);
        return ok ? std::optional<int64_t>(value) : std::nullopt;
    }
    }
}

} // namespace explorer::detail
