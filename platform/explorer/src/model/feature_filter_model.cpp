// FeatureFilterModel: visibility and search over the feature tree.
#include "model/feature_filter_model.h"

#include "model/feature_tree_model.h"

namespace explorer::detail {

FeatureFilterModel::FeatureFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // A category stays while any feature below it is accepted.
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(false);
}

void FeatureFilterModel::setFeatureModel(FeatureTreeModel* model) {
    features_ = model;
    setSourceModel(model);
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
    if (!features_)
        return false;
    const FeatureItem& item =
        features_->item(features_->index(sourceRow, FeatureTreeModel::NameColumn, sourceParent));
    if (item.kind == FeatureKind::Category)
        return false; // shown through its features only
    return GenApi::IsVisible(item.visibility, level_) && matches(item);
}

bool FeatureFilterModel::matches(const FeatureItem& item) const {
    return search_.isEmpty() || item.name.contains(search_, Qt::CaseInsensitive) ||
           item.displayName.contains(search_, Qt::CaseInsensitive);
}

int FeatureFilterModel::hiddenMatches() const {
    if (!features_ || search_.isEmpty())
        return 0;
    int hidden = 0;
    for (int i = 0; i < features_->featureCount(); ++i) {
        const FeatureItem& item = features_->itemAt(i);
        // Invisible features are shown at no level.
        hidden += item.kind != FeatureKind::Category && !GenApi::IsVisible(item.visibility, level_) &&
                  GenApi::IsVisible(item.visibility, GenApi::Guru) && matches(item);
    }
    return hidden;
}

} // namespace explorer::detail
