// FeatureDelegate: the editor of each feature kind in the tree's value column, and the command button.
#pragma once

#include <QStyledItemDelegate>

namespace explorer::detail {

// Editors commit only what the user confirms: Enter in a spin box or line edit, a chosen entry in a
// combo box, a click on a check box or command button. Leaving an editor any other way discards it.
// Editors take limits and entries from what the row's last read found, never from the node, whose
// calls may wait on the device.
class FeatureDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the command button of a row lies within its value cell.
    static QRect buttonRect(const QRect& cell);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

} // namespace explorer::detail
