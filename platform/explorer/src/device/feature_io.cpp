// What the device worker does for one row, in one place, so reads, writes and commands agree.
#include "device/feature_io.h"

namespace explorer::detail {

namespace {

void readLimits(GenApi::INode& node, FeatureKind kind, EditorLimits& limits) {
    switch (kind) {
    case FeatureKind::Integer: {
        GenApi::CIntegerPtr feature(&node);
        limits.integer = feature->GetValue();
        limits.integerMin = feature->GetMin();
        limits.integerMax = feature->GetMax();
        limits.integerInc = feature->GetIncMode() == GenApi::fixedIncrement ? feature->GetInc() : 1;
        limits.representation = feature->GetRepresentation();
        limits.unit = toQString(feature->GetUnit());
        break;
    }
    case FeatureKind::Float: {
        GenApi::CFloatPtr feature(&node);
        limits.real = feature->GetValue();
        limits.realMin = feature->GetMin();
        limits.realMax = feature->GetMax();
        limits.realInc = feature->HasInc() && feature->GetInc() > 0 ? feature->GetInc() : 0.0;
        limits.notation = feature->GetDisplayNotation();
        limits.precision = static_cast<int>(feature->GetDisplayPrecision());
        limits.unit = toQString(feature->GetUnit());
        break;
    }
    case FeatureKind::Enumeration: {
        GenApi::CEnumerationPtr feature(&node);
        GenApi::NodeList_t entries;
        feature->GetEntries(entries);
        for (GenApi::INode* entryNode : entries) {
            GenApi::CEnumEntryPtr entry(entryNode);
            if (!entry || !GenApi::IsAvailable(entryNode) || entryNode->GetVisibility() == GenApi::Invisible)
                continue;
            limits.entryNames << entryTextOf(*entry);
            limits.entrySymbols << toQString(entry->GetSymbolic());
            limits.entryTips << toQString(entryNode->GetToolTip());
        }
        if (GenApi::IEnumEntry* current = feature->GetCurrentEntry())
            limits.currentSymbol = toQString(current->GetSymbolic());
        break;
    }
    case FeatureKind::String: {
        GenApi::CStringPtr feature(&node);
        const int64_t maxLength = feature->GetMaxLength();
        limits.maxLength = maxLength > 0 && maxLength < INT32_MAX ? static_cast<int>(maxLength) : 0;
        limits.text = toQString(feature->GetValue());
        break;
    }
    default:
        return;
    }
    limits.known = true;
}

} // namespace

FeatureState readFeature(GenApi::INode& node, FeatureKind kind) {
    FeatureState state;
    if (kind == FeatureKind::Category) {
        state.access = GenApi::RO;
        return state;
    }
    GenApi::AutoLock lock(node.GetNodeMap()->GetLock());
    try {
        state.access = node.GetAccessMode();
        state.lockedByDevice = isLockedByDevice(node, state.access);
        if (GenApi::IsReadable(state.access)) {
            if (kind == FeatureKind::Boolean)
                state.checked = GenApi::CBooleanPtr(&node)->GetValue();
            else
                state.value = valueText(node, kind);
        }
    } catch (const GenICam::GenericException& e) {
        state.readError = QString::fromUtf8(e.GetDescription());
        return state;
    }
    if (GenApi::IsWritable(state.access) && GenApi::IsReadable(state.access)) {
        try {
            readLimits(node, kind, state.limits);
        } catch (const GenICam::GenericException&) {
            // Limits the device cannot give now: no editor rather than one that offers the wrong values.
            state.limits = {};
        }
    }
    return state;
}

WriteRequest writeRequest(FeatureKind kind, WriteKind what, const QVariant& value) {
    WriteRequest request{what, 0, 0.0, {}};
    switch (kind) {
    case FeatureKind::Integer:
        request.integer = value.toLongLong();
        break;
    case FeatureKind::Float:
        request.real = value.toDouble();
        break;
    case FeatureKind::Enumeration:
    case FeatureKind::String:
        request.text = value.toString().toStdString();
        break;
    case FeatureKind::Boolean:
        request.integer = value.toInt();
        break;
    default:
        break;
    }
    return request;
}

WriteOutcome writeFeature(GenApi::INode& node, FeatureKind kind, const WriteRequest& request) {
    const WriteKind what = request.what;
    using Result = WriteOutcome::Result;
    WriteOutcome outcome;
    const WriteOutcome unchanged{Result::Unchanged, {}, false};
    GenApi::AutoLock lock(node.GetNodeMap()->GetLock());
    try {
        switch (kind) {
        case FeatureKind::Integer: {
            if (what != WriteKind::Value)
                return outcome;
            GenApi::CIntegerPtr feature(&node);
            const int64_t wanted = request.integer;
            if (feature->GetValue() == wanted)
                return unchanged;
            feature->SetValue(wanted);
            break;
        }
        case FeatureKind::Float: {
            if (what != WriteKind::Value)
                return outcome;
            GenApi::CFloatPtr feature(&node);
            const double wanted = request.real;
            if (feature->GetValue() == wanted)
                return unchanged;
            feature->SetValue(wanted);
            break;
        }
        case FeatureKind::Enumeration: {
            if (what != WriteKind::Value)
                return outcome;
            GenApi::CEnumerationPtr feature(&node);
            if (GenApi::IEnumEntry* current = feature->GetCurrentEntry();
                current && current->GetSymbolic() == request.text.c_str())
                return unchanged;
            feature->FromString(request.text.c_str());
            break;
        }
        case FeatureKind::String: {
            if (what != WriteKind::Value)
                return outcome;
            GenApi::CStringPtr feature(&node);
            if (feature->GetValue() == request.text.c_str())
                return unchanged;
            feature->SetValue(request.text.c_str());
            break;
        }
        case FeatureKind::Boolean:
            if (what != WriteKind::Check)
                return outcome;
            GenApi::CBooleanPtr(&node)->SetValue(request.integer == Qt::Checked);
            break;
        case FeatureKind::Command: {
            if (what != WriteKind::Execute)
                return outcome;
            GenApi::CCommandPtr feature(&node);
            feature->Execute();
            outcome.commandRunning = !feature->IsDone();
            break;
        }
        default:
            return outcome;
        }
    } catch (const GenICam::GenericException& e) {
        node.InvalidateNode();
        return {Result::Refused, QString::fromUtf8(e.GetDescription()), false};
    }
    outcome.result = Result::Written;
    return outcome;
}

CommandProgress commandProgress(GenApi::INode& node) {
    try {
        return {GenApi::CCommandPtr(&node)->IsDone(), {}};
    } catch (const GenICam::GenericException& e) {
        return {false, QString::fromUtf8(e.GetDescription())};
    }
}

} // namespace explorer::detail
