// The tree draws its cells' texts from laid-out copies; what it paints must be what the style paints.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using detail::FeatureKind;
using detail::FeatureTreeModel;

// The share of pixels that differ clearly. Texts laid out once and by the style each time may differ in
// the anti-aliasing of a glyph or two; a text misplaced by a pixel, of another colour or missing differs
// in far more.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                96)
                ++differing;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

TEST(Painting, CellsLookAsTheStyleDrawsThem) {
    ExplorerHarness h;
    seedFixture(h.port);
    h.port.refuseWritesAt(reg::kGain);
    h.open(fixtureDescription());
    h.visibility()->setCurrentIndex(GenApi::Guru);
    h.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    // Values, greyed read-only ones, a check box, a warning sign and red text, a selected row.
    h.tree()->model()->setData(h.readRow("Gain"), 12);
    h.settle();
    h.select("Width");
    h.tree()->setColumnWidth(FeatureTreeModel::NameColumn, 120); // "Current IP Address" is elided
    h.settle();

    const QImage ours = h.tree()->viewport()->grab().toImage();
    h.tree()->setItemDelegate(new QStyledItemDelegate(h.tree()));
    const QImage styles = h.tree()->viewport()->grab().toImage();

    int compared = 0;
    for (const std::string& name : h.shownNames()) {
        for (const int column : {int(FeatureTreeModel::NameColumn), int(FeatureTreeModel::ValueColumn)}) {
            const QModelIndex index = h.find(QString::fromStdString(name), column);
            if (static_cast<FeatureKind>(index.data(FeatureTreeModel::KindRole).toInt()) ==
                    FeatureKind::Command &&
                column == FeatureTreeModel::ValueColumn)
                continue; // the command button is ours alone
            const QRect cell = h.tree()->visualRect(index);
            EXPECT_LT(differingShare(ours.copy(cell), styles.copy(cell)), 0.01)
                << name << " column " << column;
            ++compared;
        }
    }
    EXPECT_GT(compared, 30);
}

TEST(Painting, ACommandThatCannotRunLooksDisabled) {
    ExplorerHarness h;
    seedFixture(h.port);
    h.open(fixtureDescription());
    h.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    const auto button = [&h] {
        h.settle();
        const QModelIndex index = h.find(QStringLiteral("AcquisitionStart"), FeatureTreeModel::ValueColumn);
        return h.tree()->viewport()->grab(h.tree()->visualRect(index)).toImage();
    };
    const QImage runnable = button();
    h.widget->SetProperty(static_cast<int>(Property::MonitorOnly), true);
    const QImage refused = button();
    EXPECT_GT(differingShare(runnable, refused), 0.01) << "drawn the same as a button that runs";
}

} // namespace
} // namespace explorer::testing
