// FeatureDetails: what a user wants to know about the selected feature.
#include "widget/feature_details.h"

#include "model/feature_tree_model.h"

#include <QLabel>
#include <QVBoxLayout>

namespace explorer::detail {

namespace {

// Builds a label that wraps long text and lets the user select and copy it; the object name makes
// it reachable through findChild and style sheets.
QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

FeatureDetails::FeatureDetails(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    title_ = makeLabel(this, "featureTitle");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    facts_ = makeLabel(this, "featureFacts");
    description_ = makeLabel(this, "featureDescription");
    problem_ = makeLabel(this, "featureProblem");
    problem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    for (QLabel* label : {title_, facts_, description_, problem_})
        layout->addWidget(label);
    // The stretch takes the spare height, so the labels stay together at the top.
    layout->addStretch();
}

void FeatureDetails::describe(const QModelIndex& index) {
    // Kept as a persistent index, which follows its row when rows move and turns invalid when the
    // row or model goes. An invalid argument makes this invalid as well, so shown() then reports
    // nothing.
    shown_ = index.siblingAtColumn(FeatureTreeModel::NameColumn);
    // The node pointer travels through the variant as an integer. An invalid index has no data,
    // which converts to 0 and so to the null pointer handled next.
    const auto* node =
        reinterpret_cast<GenApi::INode*>(index.data(FeatureTreeModel::NodeRole).value<quintptr>());
    if (!node) {
        for (QLabel* label : {title_, facts_, description_, problem_})
            label->clear();
        return;
    }
    const auto kind = static_cast<FeatureKind>(index.data(FeatureTreeModel::KindRole).toInt());
    // Until the access mode is known the placeholder stands in its place. CGenicamExplorer calls
    // describe again when the model reports a change of the shown row, and that fills it in.
    const QVariant access =
        index.data(FeatureTreeModel::AccessRole); // asks for the read; shown when it arrives
    title_->setText(displayNameOf(*node));
    facts_->setText(QStringLiteral("Name: %1\nType: %2 (%3)\nAccess: %4\nVisibility: %5")
                        .arg(toQString(node->GetName()), kindName(kind), toQString(node->GetNodeType()),
                             access.isValid() ? toQString(GenApi::AccessModeToString(
                                                    static_cast<GenApi::EAccessMode>(access.toInt())))
                                              : QString::fromUtf8(FeatureTreeModel::kPlaceholder),
                             toQString(GenApi::VisibilityToString(node->GetVisibility()))));
    QString about = toQString(node->GetToolTip());
    // The description is left out when it merely repeats the tooltip; otherwise it follows after a
    // blank line, or stands alone if there is no tooltip.
    if (const QString description = toQString(node->GetDescription());
        !description.isEmpty() && description != about)
        about += (about.isEmpty() ? QString() : QStringLiteral("\n\n")) + description;
    description_->setText(about);
    QStringList problems;
    // The lock reason comes before the last write error, one per line. With neither, the label is
    // emptied, which also removes an earlier message.
    if (const QString reason = index.data(FeatureTreeModel::LockReasonRole).toString(); !reason.isEmpty())
        problems << reason;
    if (const QString error = index.data(FeatureTreeModel::WriteErrorRole).toString(); !error.isEmpty())
        problems << error;
    problem_->setText(problems.join(QLatin1Char('\n')));
}

} // namespace explorer::detail
