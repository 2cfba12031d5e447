// Every description the engine loads opens in the explorer, whose rows then read without failing: the
// engine's own fixtures hold cycles, faulty formulas, odd schemas and every node kind.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <GenApi/GenApi.h>
#include <QComboBox>
#include <QDir>
#include <QTreeView>
#include <cctype>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;

std::vector<std::string> engineFixtures() {
    std::vector<std::string> names;
    for (const QString& name : QDir(QStringLiteral(GENAPI_TEST_DATA)).entryList({QStringLiteral("*.xml")}))
        names.push_back(name.toStdString());
    return names;
}

void touchEveryRow(const QAbstractItemModel& model, const QModelIndex& parent) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex value = model.index(row, FeatureTreeModel::ValueColumn, parent);
        for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::CheckStateRole),
                               int(Qt::ForegroundRole), int(FeatureTreeModel::LockReasonRole)})
            (void)value.data(role);
        (void)value.flags();
        touchEveryRow(model, model.index(row, 0, parent));
    }
}

class EngineDescriptions : public ::testing::TestWithParam<std::string> {};

TEST_P(EngineDescriptions, OpenWhenTheEngineLoadsThem) {
    const QString text = readText(QStringLiteral(GENAPI_TEST_DATA "/") + QString::fromStdString(GetParam()));
    bool engineLoads = true;
    try {
        GenApi::CNodeMapRef map;
        map._LoadXMLFromString(text.toUtf8().constData());
    } catch (const GenICam::GenericException&) {
        engineLoads = false;
    }

    ExplorerHarness h(0x40000);
    h.open(text);
    if (!engineLoads) {
        EXPECT_FALSE(h.widget->loadError().isEmpty()) << "the engine's refusal is shown";
        return;
    }
    // A description whose port has another name loads and says so; nothing else may go wrong.
    const QString error = h.widget->loadError();
    EXPECT_TRUE(error.isEmpty() || error.startsWith("The description has no port named"))
        << error.toStdString();
    h.visibility()->setCurrentIndex(GenApi::Guru);
    h.widget->show();
    touchEveryRow(*h.tree()->model(), {});
    h.settle(); // the worker reads every row asked for
    touchEveryRow(*h.tree()->model(), {});
    h.tree()->viewport()->repaint();
}

std::string testName(const ::testing::TestParamInfo<std::string>& fixture) {
    std::string name = fixture.param.substr(0, fixture.param.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(GenapiFixtures, EngineDescriptions, ::testing::ValuesIn(engineFixtures()), testName);

} // namespace
} // namespace explorer::testing
