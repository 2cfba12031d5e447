// FeatureDelegate: the editor of each feature kind in the tree's value column, and the command button.
#pragma once

#include "view/cell_text_cache.h"

#include <QStyledItemDelegate>
#include <array>
#include <optional>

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

private:
    // Draws the cell as the style would, but its text from the cache: laying texts out is most of what a
    // repaint of the tree costs.
    void paintCell(QPainter* painter, QStyleOptionViewItem& cell, QStyle* style) const;
    // Where the style puts a cell's text, as distances from the cell's edges; they depend only on
    // whether the cell has a check box and an icon (the index into textInsets_).
    QMargins textInsets(const QStyleOptionViewItem& cell, QStyle* style) const;

    // GUI thread; paint() is const.
    mutable CellTextCache texts_;
    mutable std::array<std::optional<QMargins>, 4> textInsets_;
    mutable const QStyle* insetsStyle_ = nullptr; // the style textInsets_ were measured in
    mutable QSize insetsIconSize_;
};

} // namespace explorer::detail
