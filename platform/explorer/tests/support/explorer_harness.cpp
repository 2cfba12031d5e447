// ExplorerHarness: building the widget in the host's property order and finding rows by feature name.
#include "support/explorer_harness.h"

#include "model/feature_tree_model.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace explorer::testing {

// Runs the widget over an in-memory port and lets tests reach its rows and controls by name. A
// test seeds the port, then calls open(), which sets the description last so that the node map is
// built over a port already in place. Lookups walk the tree's model anew each time; readRow() also
// asks for the row's data and waits for the worker, and valueOf() builds on it. Reported changes
// collect in a list, and the host's reply comes from a member the test may set.
QString readText(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty string, so the failure shows up later, in
    // whatever uses the text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString fixtureDescription() {
    return readText(QStringLiteral(EXPLORER_TEST_DATA "/explorer_features.xml"));
}

void seedFixture(MemoryPort& port) {
    port.setText(reg::kVendor, "Test");
    port.setText(reg::kUserId, "left");
    port.setU32(reg::kWidth, 640);
    port.setU32(reg::kPixelFormat, kMono8);
    port.setDouble(reg::kExposure, 1000.0);
    port.setU32(reg::kIp, 0xA9FE0102); // 169.254.1.2
    port.setU32(reg::kLinkId, 0x1A);
    port.setU64(reg::kMac, 0x000CDF010203);
    port.setU32(reg::kGain, 6);
    // Held in tenths: 415 is shown as 41.5 C.
    port.setU32(reg::kTemperature, 415);
    port.setU64(reg::kLut, 0x0102030405060708);
}

ExplorerHarness::ExplorerHarness(size_t registerBytes) : port(registerBytes) {
    widget = std::make_unique<CGenicamExplorer>();
    // The handler captures this harness, so the harness must stay where it was built. It reads the
    // answer at each call, which lets a test change the reply after construction.
    widget->SetNodeChangedHandler([this](const char* name) {
        changes.emplace_back(name);
        return answer;
    });
    widget->resize(640, 800);
}

ExplorerHarness::~ExplorerHarness() = default;

void ExplorerHarness::open(const QString& description, bool monitorOnly, const QString& portNode,
                           client::_IPort* portObject) {
    widget->SetProperty(static_cast<int>(Property::PortNodeName), portNode);
    // Without a port from the caller the harness uses its own. The cast makes the property receive
    // an interface pointer in both cases, not a pointer to the concrete port class.
    widget->SetProperty(static_cast<int>(Property::PortObject),
                        portObject ? portObject : static_cast<client::_IPort*>(&port));
    widget->SetProperty(static_cast<int>(Property::MonitorOnly), monitorOnly);
    widget->SetProperty(static_cast<int>(Property::DescriptionText), description);
}

QTreeView* ExplorerHarness::tree() const {
    return widget->findChild<QTreeView*>(QStringLiteral("features"));
}

QLineEdit* ExplorerHarness::search() const {
    return widget->findChild<QLineEdit*>(QStringLiteral("search"));
}

QComboBox* ExplorerHarness::visibility() const {
    return widget->findChild<QComboBox*>(QStringLiteral("visibility"));
}

QLabel* ExplorerHarness::label(const char* name) const {
    return widget->findChild<QLabel*>(QString::fromLatin1(name));
}

namespace {

// Visits a row before its children. A false from the visitor skips that row's children and later
// siblings only; the levels above go on to their next row, so a visitor that wants to end the walk
// must keep returning false.
void walk(const QAbstractItemModel& model, const QModelIndex& parent,
          const std::function<bool(const QModelIndex&)>& visit) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (!visit(index))
            return;
        walk(model, index, visit);
    }
}

} // namespace

QModelIndex ExplorerHarness::find(const QString& name, int column) const {
    QModelIndex found;
    const QAbstractItemModel* model = tree()->model();
    if (!model)
        return {};
    walk(*model, {}, [&](const QModelIndex& index) {
        if (index.data(detail::FeatureTreeModel::NameRole).toString() == name)
            found = index.siblingAtColumn(column);
        // Stays false once a row is found, which cuts short each level the walk still returns to.
        return !found.isValid();
    });
    return found;
}

// Asking for the access role makes the model request the row, and settle() waits until the worker
// has delivered it. The index is then looked up again, because a QModelIndex should not be kept
// across changes to the model. An unknown name ends in an invalid index.
QModelIndex ExplorerHarness::readRow(const QString& name, int column) const {
    (void)find(name, detail::FeatureTreeModel::ValueColumn).data(detail::FeatureTreeModel::AccessRole);
    settle();
    return find(name, column);
}

QString ExplorerHarness::valueOf(const QString& name) const {
    return readRow(name).data().toString();
}

// Lists rows the model offers, whether or not their branches are expanded in the view, with
// parents before children.
std::vector<std::string> ExplorerHarness::shownNames() const {
    std::vector<std::string> names;
    if (const QAbstractItemModel* model = tree()->model())
        walk(*model, {}, [&](const QModelIndex& index) {
            names.push_back(index.data(detail::FeatureTreeModel::NameRole).toString().toStdString());
            return true;
        });
    return names;
}

void ExplorerHarness::select(const QString& name) {
    // A name that is not in the tree gives an invalid index, which leaves no current row.
    tree()->setCurrentIndex(find(name));
}

void ExplorerHarness::settle() const {
    // A timeout is recorded as a failure but does not stop the test, so the checks after it still
    // run and report what they see.
    EXPECT_TRUE(widget->waitForDevice()) << "the device worker did not settle";
}

} // namespace explorer::testing
