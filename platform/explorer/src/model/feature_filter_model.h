// FeatureFilterModel: the features a user of one visibility level sees, narrowed by a search text.
#pragma once

#include <GenApi/types.h>
#include <QSortFilterProxyModel>

namespace explorer::detail {

// A feature is shown when its visibility (its categories' included) fits the level and its name or
// display name contains the search text; a category is shown while it holds a shown feature.
class FeatureFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit FeatureFilterModel(QObject* parent = nullptr);
    // The filter reads the items themselves rather than going through QVariant roles.
    void setFeatureModel(class FeatureTreeModel* model);

    void setSearchText(const QString& text);
    void setVisibilityLevel(GenApi::EVisibility level);
    GenApi::EVisibility visibilityLevel() const { return level_; }
    // Features the search text matches that the visibility level hides; 0 without a search text.
    int hiddenMatches() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matches(const struct FeatureItem& item) const;

    const class FeatureTreeModel* features_ = nullptr;
    QString search_;
    GenApi::EVisibility level_ = GenApi::Beginner;
};

} // namespace explorer::detail
