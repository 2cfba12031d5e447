// FeatureFilterModel: visibility and search over the feature tree.
#include "model/feature_filter_model.h"

#include "model/feature_tree_model.h"

namespace explorer::detail {

FeatureFilterModel::FeatureFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // A category stays while any feature below it is accepted.
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(false);
}

void FeatureFilterModel::setSearchText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == search_)
        return;
    search_ = trimmed;
    invalidateFilter();
}

void FeatureFilterModel::setVisibilityLevel(GenApi::EVisibility level) {
    if (level == level_)
        return;
    level_ = level;
    invalidateFilter();
}

bool FeatureFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex index = sourceModel()->index(sourceRow, FeatureTreeModel::NameColumn, sourceParent);
    const auto kind = static_cast<FeatureKind>(index.data(FeatureTreeModel::KindRole).toInt());
    if (kind == FeatureKind::Category)
        return false; // shown through its features only
    const auto visibility =
        static_cast<GenApi::EVisibility>(index.data(FeatureTreeModel::VisibilityRole).toInt());
    if (!GenApi::IsVisible(visibility, level_))
        return false;
    if (search_.isEmpty())
        return true;
    return index.data(FeatureTreeModel::NameRole).toString().contains(search_, Qt::CaseInsensitive) ||
           index.data(Qt::DisplayRole).toString().contains(search_, Qt::CaseInsensitive);
}

} // namespace explorer::detail
