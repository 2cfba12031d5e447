// What the explorer asks of a node, in one place, so the model and the details pane agree.
#include "model/feature_access.h"

#include "view/integer_text.h"

#include <vector>

namespace explorer::detail {

namespace {

QString withUnit(QString value, const GenICam::gcstring& unit) {
    if (!unit.empty())
        value += QLatin1Char(' ') + toQString(unit);
    return value;
}

QString floatText(GenApi::IFloat& feature) {
    const double value = feature.GetValue();
    const int precision = static_cast<int>(feature.GetDisplayPrecision());
    switch (feature.GetDisplayNotation()) {
    case GenApi::fnFixed:
        return QString::number(value, 'f', precision);
    case GenApi::fnScientific:
        return QString::number(value, 'e', precision);
    default:
        return QString::number(value, 'g', precision > 0 ? precision : 6);
    }
}

QString registerText(GenApi::IRegister& reg) {
    // Long registers show their head: the tree is no hex editor.
    constexpr int64_t kShownBytes = 64;
    const int64_t length = reg.GetLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    reg.Get(bytes.data(), length);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<qsizetype>(std::min(length, kShownBytes)));
    QString shown = QString::fromLatin1(raw.toHex(' ').toUpper());
    if (length > kShownBytes)
        shown += QStringLiteral(" …");
    return shown;
}

} // namespace

FeatureKind kindOf(GenApi::INode& node) {
    switch (node.GetPrincipalInterfaceType()) {
    case GenApi::intfICategory:
        return FeatureKind::Category;
    case GenApi::intfIInteger:
        return FeatureKind::Integer;
    case GenApi::intfIFloat:
        return FeatureKind::Float;
    case GenApi::intfIEnumeration:
        return FeatureKind::Enumeration;
    case GenApi::intfIBoolean:
        return FeatureKind::Boolean;
    case GenApi::intfICommand:
        return FeatureKind::Command;
    case GenApi::intfIString:
        return FeatureKind::String;
    case GenApi::intfIRegister:
        return FeatureKind::Register;
    default:
        return FeatureKind::Other;
    }
}

QString valueText(GenApi::INode& node, FeatureKind kind) {
    switch (kind) {
    case FeatureKind::Integer: {
        GenApi::CIntegerPtr feature(&node);
        return withUnit(formatInteger(feature->GetValue(), feature->GetRepresentation()), feature->GetUnit());
    }
    case FeatureKind::Float: {
        GenApi::CFloatPtr feature(&node);
        return withUnit(floatText(*feature), feature->GetUnit());
    }
    case FeatureKind::Enumeration: {
        GenApi::CEnumerationPtr feature(&node);
        if (GenApi::IEnumEntry* entry = feature->GetCurrentEntry())
            return entryTextOf(*entry);
        return QString::number(feature->GetIntValue());
    }
    case FeatureKind::Boolean:
        return GenApi::CBooleanPtr(&node)->GetValue() ? QStringLiteral("True") : QStringLiteral("False");
    case FeatureKind::String:
        return toQString(GenApi::CStringPtr(&node)->GetValue());
    case FeatureKind::Register:
        return registerText(*GenApi::CRegisterPtr(&node));
    case FeatureKind::Other:
        return toQString(GenApi::CValuePtr(&node)->ToString());
    case FeatureKind::Category:
    case FeatureKind::Command:
        break;
    }
    return {};
}

bool isLockedByDevice(GenApi::INode& node, GenApi::EAccessMode access) {
    if (access != GenApi::RO || !GenApi::IsWritable(node.GetImposedAccessMode()))
        return false;
    GenApi::NodeList_t written;
    node.GetChildren(written, GenApi::ctWritingChildren);
    for (GenApi::INode* child : written) {
        if (GenApi::IsWritable(child))
            return true;
    }
    return false;
}

QString displayNameOf(const GenApi::INode& node) {
    const GenICam::gcstring display = node.GetDisplayName();
    return toQString(display.empty() ? node.GetName() : display);
}

QString entryTextOf(GenApi::IEnumEntry& entry) {
    // The entry's node is named "EnumEntry_<enumeration>_<entry>" by the engine, and its display name is
    // that name unless the description gives one; users know the symbolic.
    const GenApi::INode& node = *entry.GetNode();
    const GenICam::gcstring display = node.GetDisplayName();
    return toQString(display.empty() || display == node.GetName() ? entry.GetSymbolic() : display);
}

QString kindName(FeatureKind kind) {
    switch (kind) {
    case FeatureKind::Category:
        return QStringLiteral("Category");
    case FeatureKind::Integer:
        return QStringLiteral("Integer");
    case FeatureKind::Float:
        return QStringLiteral("Float");
    case FeatureKind::Enumeration:
        return QStringLiteral("Enumeration");
    case FeatureKind::Boolean:
        return QStringLiteral("Boolean");
    case FeatureKind::Command:
        return QStringLiteral("Command");
    case FeatureKind::String:
        return QStringLiteral("String");
    case FeatureKind::Register:
        return QStringLiteral("Register");
    case FeatureKind::Other:
        break;
    }
    return QStringLiteral("Value");
}

} // namespace explorer::detail
