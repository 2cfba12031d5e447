// FeatureDetails: the pane below the tree that describes the selected feature.
#pragma once

#include <QModelIndex>
#include <QWidget>

class QLabel;

namespace explorer::detail {

// Display name, name, node type, access mode and visibility, tooltip and description, why it cannot be
// changed now and the last refused write. GUI thread.
class FeatureDetails : public QWidget {
    Q_OBJECT

public:
    explicit FeatureDetails(QWidget* parent = nullptr);

    // index is of the feature model (not a proxy); an invalid one clears the pane.
    void describe(const QModelIndex& index);
    QModelIndex shown() const { return shown_; }

private:
    QLabel* title_ = nullptr;
    QLabel* facts_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* problem_ = nullptr;
    QPersistentModelIndex shown_;
};

} // namespace explorer::detail
