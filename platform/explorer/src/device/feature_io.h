// What the device worker does for one row: read a snapshot of its feature, write what the user confirmed.
#pragma once

#include "model/feature_access.h"

#include <GenApi/GenApi.h>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>

namespace explorer::detail {

// What an editor offers, as the device gave it when the row was read: the GUI thread builds editors from
// this and never asks the node, whose calls may wait on the device.
struct EditorLimits {
    bool known = false; // false: the device could not give them now, so no editor opens
    // Integer
    int64_t integer = 0, integerMin = 0, integerMax = 0, integerInc = 1;
    GenApi::ERepresentation representation = GenApi::PureNumber;
    // Float
    double real = 0.0, realMin = 0.0, realMax = 0.0, realInc = 0.0; // realInc 0: none
    GenApi::EDisplayNotation notation = GenApi::fnAutomatic;
    int precision = 6;
    // Integer and Float
    QString unit;
    // Enumeration: the entries available now, and the current one
    QStringList entryNames, entrySymbols, entryTips;
    QString currentSymbol;
    // String
    int maxLength = 0; // 0: no limit
    QString text;
};

// A row's feature as last read. Filled on the worker, handed to the GUI thread by value.
struct FeatureState {
    GenApi::EAccessMode access = GenApi::NI;
    bool lockedByDevice = false;
    QString value;
    bool checked = false;
    QString readError;
    EditorLimits limits; // only for writable integers, floats, enumerations and strings
};

// Reads access, lock, value and, when it can be written, what its editor needs. Never throws: a failure
// is the state's readError. Worker thread; holds the node map's lock for the whole read.
FeatureState readFeature(GenApi::INode& node, FeatureKind kind);

enum class WriteKind { Value, Check, Execute };

// A write as the worker gets it: the editor's value copied out of its QVariant on the GUI thread, so that
// no implicitly shared Qt data is shared between the threads.
struct WriteRequest {
    WriteKind what = WriteKind::Value;
    int64_t integer = 0; // Integer; Boolean: the Qt::CheckState
    double real = 0.0;   // Float
    std::string text;    // Enumeration (the entry's symbolic) and String, UTF-8
};
WriteRequest writeRequest(FeatureKind kind, WriteKind what, const QVariant& value);

struct WriteOutcome {
    enum class Result {
        Written,   // the device took it
        Unchanged, // equal to the present value: nothing written
        Refused,   // the engine or the device refused: error says why
        Ignored,   // no write of this kind applies to the feature
    };
    Result result = Result::Ignored;
    QString error;
    bool commandRunning = false; // an executed command that is not done yet
};

// Writes the value unless it equals the present one; the engine checks access, range and increment. A
// refused write drops the node's cache so that the device's value is read again. Worker thread.
WriteOutcome writeFeature(GenApi::INode& node, FeatureKind kind, const WriteRequest& request);

// Whether an executed command has finished; a failure to ask is the error. Worker thread.
struct CommandProgress {
    bool done = false;
    QString error;
};
CommandProgress commandProgress(GenApi::INode& node);

} // namespace explorer::detail

Q_DECLARE_METATYPE(explorer::detail::EditorLimits)
