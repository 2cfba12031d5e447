// FeatureDelegate: editors per node kind over the engine's limits, entries and representations.
#include "view/feature_delegate.h"

#include "model/feature_tree_model.h"
#include "view/float_spin_box.h"
#include "view/int64_spin_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace explorer::detail {

namespace {

constexpr int kButtonWidth = 72;

FeatureKind kindAt(const QModelIndex& index) {
    return static_cast<FeatureKind>(index.data(FeatureTreeModel::KindRole).toInt());
}

GenApi::INode* nodeAt(const QModelIndex& index) {
    return reinterpret_cast<GenApi::INode*>(index.data(FeatureTreeModel::NodeRole).value<quintptr>());
}

QWidget* integerEditor(QWidget* parent, GenApi::IInteger& feature) {
    auto* editor = new Int64SpinBox(parent);
    editor->setRepresentation(feature.GetRepresentation());
    editor->setUnit(toQString(feature.GetUnit()));
    editor->setLimits(feature.GetMin(), feature.GetMax(),
                      feature.GetIncMode() == GenApi::fixedIncrement ? feature.GetInc() : 1);
    return editor;
}

QWidget* floatEditor(QWidget* parent, GenApi::IFloat& feature) {
    auto* editor = new FloatSpinBox(parent);
    editor->setNotation(feature.GetDisplayNotation(), static_cast<int>(feature.GetDisplayPrecision()));
    editor->setRange(feature.GetMin(), feature.GetMax());
    if (feature.HasInc() && feature.GetInc() > 0)
        editor->setSingleStep(feature.GetInc());
    if (const QString unit = toQString(feature.GetUnit()); !unit.isEmpty())
        editor->setSuffix(QLatin1Char(' ') + unit);
    return editor;
}

QWidget* enumerationEditor(QWidget* parent, GenApi::IEnumeration& feature, const FeatureDelegate* delegate) {
    auto* editor = new QComboBox(parent);
    GenApi::NodeList_t entries;
    feature.GetEntries(entries);
    for (GenApi::INode* node : entries) {
        GenApi::CEnumEntryPtr entry(node);
        if (!entry || !GenApi::IsAvailable(node) || node->GetVisibility() == GenApi::Invisible)
            continue;
        editor->addItem(entryTextOf(*entry), toQString(entry->GetSymbolic()));
        editor->setItemData(editor->count() - 1, toQString(node->GetToolTip()), Qt::ToolTipRole);
    }
    // Choosing an entry is the confirmation.
    QObject::connect(editor, &QComboBox::activated, delegate, [delegate, editor] {
        Q_EMIT const_cast<FeatureDelegate*>(delegate)->commitData(editor);
        Q_EMIT const_cast<FeatureDelegate*>(delegate)->closeEditor(editor);
    });
    return editor;
}

} // namespace

QWidget* FeatureDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    GenApi::INode* node = nodeAt(index);
    if (!node)
        return nullptr;
    try {
        switch (kindAt(index)) {
        case FeatureKind::Integer:
            return integerEditor(parent, *GenApi::CIntegerPtr(node));
        case FeatureKind::Float:
            return floatEditor(parent, *GenApi::CFloatPtr(node));
        case FeatureKind::Enumeration:
            return enumerationEditor(parent, *GenApi::CEnumerationPtr(node), this);
        case FeatureKind::String: {
            auto* editor = new QLineEdit(parent);
            const int64_t maxLength = GenApi::CStringPtr(node)->GetMaxLength();
            if (maxLength > 0 && maxLength < INT32_MAX)
                editor->setMaxLength(static_cast<int>(maxLength));
            return editor;
        }
        default:
            return nullptr;
        }
    } catch (const GenICam::GenericException&) {
        // Limits the device cannot give now: no editor rather than one that offers the wrong values.
        return nullptr;
    }
}

void FeatureDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    GenApi::INode* node = nodeAt(index);
    try {
        if (auto* spin = qobject_cast<Int64SpinBox*>(editor)) {
            spin->setValue(GenApi::CIntegerPtr(node)->GetValue());
        } else if (auto* real = qobject_cast<FloatSpinBox*>(editor)) {
            real->setValue(GenApi::CFloatPtr(node)->GetValue());
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (GenApi::IEnumEntry* entry = GenApi::CEnumerationPtr(node)->GetCurrentEntry())
                combo->setCurrentIndex(combo->findData(toQString(entry->GetSymbolic())));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(toQString(GenApi::CStringPtr(node)->GetValue()));
        }
    } catch (const GenICam::GenericException&) {
        // The editor keeps its empty start; the row shows the read error.
    }
}

void FeatureDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    // A spin box's text that is no allowed value (off the increment, out of range) is not written; the
    // row says what the feature takes instead.
    if (auto* spin = qobject_cast<Int64SpinBox*>(editor)) {
        if (spin->hasAcceptableInput())
            model->setData(index, QVariant::fromValue<qlonglong>(spin->value()));
        else
            model->setData(index,
                           QStringLiteral("\"%1\" is no value of this feature: it takes %2")
                               .arg(spin->text(), spin->allowedValues()),
                           FeatureTreeModel::RejectedInputRole);
    } else if (auto* real = qobject_cast<FloatSpinBox*>(editor)) {
        if (!real->hasAcceptableInput()) {
            model->setData(index,
                           QStringLiteral("\"%1\" is no value of this feature: it takes %2 to %3")
                               .arg(real->text(), real->textFromValue(real->minimum()),
                                    real->textFromValue(real->maximum())),
                           FeatureTreeModel::RejectedInputRole);
            return;
        }
        real->interpretText();
        model->setData(index, real->value());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text());
    }
}

QRect FeatureDelegate::buttonRect(const QRect& cell) {
    return QRect(cell.left() + 2, cell.top() + 1, std::min(kButtonWidth, cell.width() - 4),
                 cell.height() - 2);
}

void FeatureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    if (index.column() != FeatureTreeModel::ValueColumn || kindAt(index) != FeatureKind::Command) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString state = cell.text;
    cell.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QStringLiteral("Execute");
    button.state = (index.flags() & Qt::ItemIsEditable) ? QStyle::State_Enabled | QStyle::State_Raised
                                                        : QStyle::State_None;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    const QRect rest = option.rect.adjusted(button.rect.width() + 8, 0, 0, 0);
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, state);
}

bool FeatureDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.column() == FeatureTreeModel::ValueColumn && kindAt(index) == FeatureKind::Command) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                buttonRect(option.rect).contains(mouse->position().toPoint()))
                model->setData(index, true, FeatureTreeModel::ExecuteRole);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FeatureDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::FocusOut) {
        // Focus moving into the editor's own popup (a combo box list) is no leaving.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == editor || editor->isAncestorOf(focus)))
            return false;
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
            return false;
        Q_EMIT closeEditor(editor, NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace explorer::detail
