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

// An index without such data yields a default-constructed EditorLimits, since QVariant::value does
// not fail.
EditorLimits limitsAt(const QModelIndex& index) {
    return index.data(FeatureTreeModel::EditorLimitsRole).value<EditorLimits>();
}

QWidget* integerEditor(QWidget* parent, const EditorLimits& limits) {
    // Each setter below rewrites the editor's text from its current value, here still the initial
    // one clamped into the limits. The view calls setEditorData afterwards, which puts the
    // feature's value in.
    auto* editor = new Int64SpinBox(parent);
    editor->setRepresentation(limits.representation);
    editor->setUnit(limits.unit);
    editor->setLimits(limits.integerMin, limits.integerMax, limits.integerInc);
    return editor;
}

QWidget* floatEditor(QWidget* parent, const EditorLimits& limits) {
    auto* editor = new FloatSpinBox(parent);
    // The notation goes first because it sets the decimals, and QDoubleSpinBox rounds the bounds
    // given to setRange to those decimals.
    editor->setNotation(limits.notation, limits.precision);
    editor->setRange(limits.realMin, limits.realMax);
    // Without a positive increment the spin box keeps its default step of 1.
    if (limits.realInc > 0)
        editor->setSingleStep(limits.realInc);
    // The suffix becomes part of the editor's text, so FloatSpinBox::bare has to strip it again
    // before parsing.
    if (!limits.unit.isEmpty())
        editor->setSuffix(QLatin1Char(' ') + limits.unit);
    return editor;
}

QWidget* enumerationEditor(QWidget* parent, const EditorLimits& limits, const FeatureDelegate* delegate) {
    auto* editor = new QComboBox(parent);
    // entryNames, entrySymbols and entryTips are parallel lists, and the first and last must be at
    // least as long as entrySymbols. The symbol travels as the item's user data: setEditorData
    // searches for it and setModelData writes it, while the name is only shown.
    for (qsizetype i = 0; i < limits.entrySymbols.size(); ++i) {
        editor->addItem(limits.entryNames[i], limits.entrySymbols[i]);
        editor->setItemData(editor->count() - 1, limits.entryTips[i], Qt::ToolTipRole);
    }
    // Choosing an entry is the confirmation.
    QObject::connect(editor, &QComboBox::activated, delegate, [delegate, editor] {
        // The commit must precede the close, because setModelData reads the chosen entry from the
        // editor. The activated signal comes only from a user's choice, so the setCurrentIndex in
        // setEditorData commits nothing. createEditor is const and hands over a const delegate,
        // hence the casts to emit its signals.
        Q_EMIT const_cast<FeatureDelegate*>(delegate)->commitData(editor);
        Q_EMIT const_cast<FeatureDelegate*>(delegate)->closeEditor(editor);
    });
    return editor;
}

} // namespace

QWidget* FeatureDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    // Limits the device could not give when the row was read: no editor rather than one that offers the
    // wrong values.
    const EditorLimits limits = limitsAt(index);
    if (!limits.known)
        return nullptr;
    switch (kindAt(index)) {
    case FeatureKind::Integer:
        return integerEditor(parent, limits);
    case FeatureKind::Float:
        return floatEditor(parent, limits);
    case FeatureKind::Enumeration:
        return enumerationEditor(parent, limits, this);
    case FeatureKind::String: {
        auto* editor = new QLineEdit(parent);
        // A length of 0 or less sets no bound, and QLineEdit keeps its own default.
        if (limits.maxLength > 0)
            editor->setMaxLength(limits.maxLength);
        return editor;
    }
    // Commands end up here as well: they have no editor, and editorEvent runs them from a click on
    // their button.
    default:
        return nullptr;
    }
}

void FeatureDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The value as last read, which the row shows.
    const EditorLimits limits = limitsAt(index);
    // The branch follows the class of the widget that createEditor built, not the feature kind.
    // For a combo box, findData gives -1 when the current symbol is not among the entries; the box
    // then shows no choice, and setModelData writes nothing for it.
    if (auto* spin = qobject_cast<Int64SpinBox*>(editor))
        spin->setValue(limits.integer);
    else if (auto* real = qobject_cast<FloatSpinBox*>(editor))
        real->setValue(limits.real);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findData(limits.currentSymbol));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(limits.text);
}

// A commit ends in one of three ways: the value goes to the model under the default edit role, a
// message goes under RejectedInputRole, or, for a combo box without a choice, nothing is sent.
void FeatureDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    // A spin box's text that is no allowed value (off the increment, out of range) is not written; the
    // row says what the feature takes instead.
    if (auto* spin = qobject_cast<Int64SpinBox*>(editor)) {
        // value() falls back to the last valid number when the text is not allowed. Without this
        // test, typing 17 into a feature that takes 16 to 1024 in steps of 4 would silently write
        // the earlier number instead of reporting the 17.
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
        // Makes the spin box take over the text as typed, so that value() below cannot return an
        // older number.
        real->interpretText();
        model->setData(index, real->value());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // An index of -1 means no entry is chosen, and currentData() would then be an invalid
        // variant.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text());
    }
}

// Both paint and editorEvent use this rectangle, so the area that reacts is the area drawn. A cell
// 200 wide and 20 high gets a button of 72 by 18; a cell only 50 wide gets one 46 wide, leaving 2
// pixels on either side.
QRect FeatureDelegate::buttonRect(const QRect& cell) {
    return QRect(cell.left() + 2, cell.top() + 1, std::min(kButtonWidth, cell.width() - 4),
                 cell.height() - 2);
}

QMargins FeatureDelegate::textInsets(const QStyleOptionViewItem& cell, QStyle* style) const {
    // The measured distances hold for one style and one icon size, so a change of either empties
    // all four slots, and each is measured again when next needed.
    if (style != insetsStyle_ || cell.decorationSize != insetsIconSize_) {
        textInsets_.fill(std::nullopt);
        insetsStyle_ = style;
        insetsIconSize_ = cell.decorationSize;
    }
    const bool check = cell.features & QStyleOptionViewItem::HasCheckIndicator;
    const bool icon = cell.features & QStyleOptionViewItem::HasDecoration;
    // The check box counts 1 and the icon 2: slot 0 is a bare cell, 1 has a check box, 2 an icon
    // and 3 both.
    std::optional<QMargins>& insets = textInsets_[(check ? 1 : 0) + (icon ? 2 : 0)];
    if (!insets) {
        // paintCell has already cleared the cell's text when it calls this, so a copy with a
        // one-letter text is used to ask the style where text goes.
        QStyleOptionViewItem probe = cell;
        probe.text = QStringLiteral("x");
        probe.features |= QStyleOptionViewItem::HasDisplay;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &probe, cell.widget);
        // The style keeps a margin inside the text's rectangle, as it does when it draws the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        // Stored relative to the cell, so one measurement serves every row. With a cell spanning 0
        // to 199, text spanning 20 to 199 and a margin of 3, the insets are 23 at the left and 3
        // at the right.
        insets = QMargins(text.left() - cell.rect.left() + margin, 0,
                          cell.rect.right() - text.right() + margin, 0);
    }
    return *insets;
}

void FeatureDelegate::paintCell(QPainter* painter, QStyleOptionViewItem& cell, QStyle* style) const {
    // The cell is the caller's own copy and is modified here. Its text has to be saved before it
    // is cleared, or there would be nothing left to draw after the style has painted the rest.
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget); // all but the text
    if (text.isEmpty())
        return;
    const QRect area = cell.rect.marginsRemoved(textInsets(cell, style));
    // The column is narrower than the insets, so no room is left for text.
    if (area.width() <= 0)
        return;
    // The reference points into the cache and stays valid only because nothing looks up another
    // text before it is drawn below.
    const QStaticText& laid = texts_.laidOut(text, cell.font, area.width());
    // Only an enabled cell can turn Inactive when its window is not active; a disabled one stays
    // Disabled in either case.
    QPalette::ColorGroup group = (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // alignedRect also mirrors the horizontal alignment for right-to-left layouts, which plain
    // arithmetic on the area would miss.
    const QRect placed =
        QStyle::alignedRect(cell.direction, cell.displayAlignment, laid.size().toSize(), area);
    painter->save();
    // The painter's font must equal the one the text was laid out in, otherwise drawStaticText
    // lays it out again and the cache gains nothing.
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(
        group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // Intersecting keeps the clip already set on the painter, so a partly exposed cell does not
    // draw outside it.
    painter->setClipRect(area, Qt::IntersectClip);
    painter->drawStaticText(placed.topLeft(), laid);
    painter->restore();
}

void FeatureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    // Fills the copy with the index's text, icon, check state and alignment; the option passed in
    // carries only the view's part.
    initStyleOption(&cell, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (index.column() != FeatureTreeModel::ValueColumn || kindAt(index) != FeatureKind::Command) {
        paintCell(painter, cell, style);
        return;
    }
    const QString state = cell.text;
    // The style would otherwise draw the state text under the button. It is drawn separately to
    // the right of it at the end.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QStringLiteral("Execute");
    const bool enabled = (index.flags() & Qt::ItemIsEditable) != 0;
    button.state = enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_None;
    // The style draws a button from its palette's current group: a command that cannot run (monitor-only,
    // locked) must look so, not only ignore the click.
    button.palette = option.palette;
    button.palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    // The state text starts at the button's width plus 8 from the cell's left edge. For a full
    // button that is 80; the button itself ends at 74, which leaves a gap of 6.
    const QRect rest = option.rect.adjusted(button.rect.width() + 8, 0, 0, 0);
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, state);
}

bool FeatureDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.column() == FeatureTreeModel::ValueColumn && kindAt(index) == FeatureKind::Command) {
        // The command runs on release, and only for the left button inside the drawn rectangle.
        // Any other release in the cell is consumed without effect.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                buttonRect(option.rect).contains(mouse->position().toPoint()))
                model->setData(index, true, FeatureTreeModel::ExecuteRole);
            return true;
        }
        // Consumed so that a press or double click on a command cell does not reach the base
        // class.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The base class commits an editor's data when it loses focus. This override handles that event
// itself and only closes the editor, which is what discards unconfirmed input; other events still
// go to the base class.
bool FeatureDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::FocusOut) {
        // Focus moving into the editor's own popup (a combo box list) is no leaving.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == editor || editor->isAncestorOf(focus)))
            return false;
        // A combo box's list is a window of its own, and isAncestorOf does not look across
        // windows, so the test above misses it.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
            return false;
        Q_EMIT closeEditor(editor, NoHint);
        // Returning false lets the editor process the focus event too, for instance to hide its
        // cursor.
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace explorer::detail
