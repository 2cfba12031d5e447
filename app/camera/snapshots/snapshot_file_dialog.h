// The file dialogs of "&Save snapshot..." and of the multi-snapshot dialog's "...".
#pragma once

#include <QString>

class QWidget;

namespace varda {

// The file types offered; a name typed without extension gets ".bmp".
QString snapshotFileFilter();

// Asks for the file of a single snapshot, confirming before an existing file is replaced; empty when the
// user cancels. GUI thread (modal).
QString chooseSnapshotFile(QWidget* parent);
// Asks for the name from which a series' numbered names are built; the file need not exist and is not
// replaced itself. Empty when the user cancels. GUI thread (modal).
QString chooseSeriesFile(QWidget* parent);

} // namespace varda
