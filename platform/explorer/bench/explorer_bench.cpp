// Speed of the explorer on a generated 3,000-feature description: building, a search keystroke, a redraw
// after a change that invalidates 200 shown features.
#include "model/feature_tree_model.h"
#include "port/port_adapter.h"
#include "support/memory_port.h"

#include <GenApi/GenApi.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <explorer/genicam_explorer.h>
#include <string>

namespace {

constexpr int kCategories = 30;
constexpr int kPerCategory = 100; // 3,000 features
constexpr int kInvalidated = 200; // the features of the first two categories follow "Refresh"
constexpr int kRegisterBytes = 8;
constexpr int kNameRole = Qt::UserRole + 2; // the tree's node-name role

// Integers, floats, enumerations, booleans and commands in equal parts, each over its own register; the
// first kInvalidated are invalidated by a write of "Refresh".
QString generatedDescription() {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<RegisterDescription ModelName=\"Large\" VendorName=\"Bench\" "
        "StandardNameSpace=\"GEV\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" "
        "SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" "
        "ProductGuid=\"00000000-0000-0000-0000-000000000001\" "
        "VersionGuid=\"00000000-0000-0000-0000-000000000002\" "
        "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n<Category Name=\"Root\">\n";
    xml += "<pFeature>Refresh</pFeature>\n";
    for (int c = 0; c < kCategories; ++c)
        xml += "<pFeature>Group" + std::to_string(c) + "</pFeature>\n";
    xml += "</Category>\n<Integer Name=\"Refresh\"><pValue>RefreshReg</pValue></Integer>\n"
           "<IntReg Name=\"RefreshReg\"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>"
           "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
    int feature = 0;
    for (int c = 0; c < kCategories; ++c) {
        xml += "<Category Name=\"Group" + std::to_string(c) + "\">";
        for (int f = 0; f < kPerCategory; ++f)
            xml += "<pFeature>Feature" + std::to_string(c * kPerCategory + f) + "</pFeature>";
        xml += "</Category>\n";
        for (int f = 0; f < kPerCategory; ++f, ++feature) {
            const std::string name = "Feature" + std::to_string(feature);
            const std::string address = std::to_string((feature + 1) * kRegisterBytes);
            const std::string invalidator =
                feature < kInvalidated ? "<pInvalidator>Refresh</pInvalidator>" : "";
            const auto registerOf = [&](int length) {
                return "<Address>" + address + "</Address><Length>" + std::to_string(length) +
                       "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>";
            };
            const std::string reg = registerOf(4);
            switch (feature % 5) {
            case 0:
                xml += "<IntReg Name=\"" + name + "\"><DisplayName>Counter " + std::to_string(feature) +
                       "</DisplayName>" + reg + invalidator +
                       "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
                break;
            case 1:
                xml += "<FloatReg Name=\"" + name + "\">" + registerOf(8) + invalidator +
                       "<Endianess>BigEndian</Endianess><Unit>ms</Unit></FloatReg>\n";
                break;
            case 2:
                xml += "<Enumeration Name=\"" + name + "\">";
                for (int e = 0; e < 5; ++e)
                    xml += "<EnumEntry Name=\"Mode" + std::to_string(e) + "\"><Value>" + std::to_string(e) +
                           "</Value></EnumEntry>";
                xml += "<pValue>" + name + "Reg</pValue></Enumeration>\n<IntReg Name=\"" + name + "Reg\">" +
                       reg + invalidator + "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
                break;
            case 3:
                xml += "<Boolean Name=\"" + name + "\"><pValue>" + name +
                       "Reg</pValue></Boolean>\n<IntReg Name=\"" + name + "Reg\">" + reg + invalidator +
                       "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
                break;
            default:
                xml += "<Integer Name=\"" + name + "\"><pValue>" + name +
                       "Reg</pValue><Min>0</Min><Max>1000</Max>"
                       "<Unit>px</Unit></Integer>\n<IntReg Name=\"" +
                       name + "Reg\">" + reg + invalidator +
                       "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
                break;
            }
        }
    }
    xml += "<Port Name=\"Device\"/>\n</RegisterDescription>\n";
    return QString::fromStdString(xml);
}

const QString& description() {
    static const QString text = generatedDescription();
    return text;
}

// A window of a usual size shows about 40 rows; the tall one shows all 200 invalidated features at once.
constexpr int kUsualHeight = 1000;
constexpr int kTallHeight = 4600;

struct Shown {
    explorer::testing::MemoryPort port{(kCategories * kPerCategory + 2) * kRegisterBytes};
    explorer::CGenicamExplorer widget;

    explicit Shown(int height = kUsualHeight) {
        widget.resize(900, height);
        open();
        widget.show();
        QApplication::processEvents();
        widget.waitForDevice(); // the shown rows read
    }
    void open() {
        widget.SetProperty(static_cast<int>(explorer::Property::PortNodeName), QStringLiteral("Device"));
        widget.SetProperty(static_cast<int>(explorer::Property::PortObject),
                           static_cast<client::_IPort*>(&port));
        widget.SetProperty(static_cast<int>(explorer::Property::MonitorOnly), false);
        widget.SetProperty(static_cast<int>(explorer::Property::DescriptionText), description());
    }
    QTreeView* tree() { return widget.findChild<QTreeView*>(QStringLiteral("features")); }
};

// The engine's share of building: parsing and linking the description, for comparison.
void BM_LoadDescription(benchmark::State& state) {
    const QByteArray text = description().toUtf8();
    for (auto _ : state) {
        GenApi::CNodeMapRef map("Device");
        map._LoadXMLFromString(text.constData());
        benchmark::DoNotOptimize(map._GetNode("Root"));
    }
}
BENCHMARK(BM_LoadDescription)->Unit(benchmark::kMillisecond);

// The explorer's own share: the model over a loaded node map.
void BM_BuildModel(benchmark::State& state) {
    explorer::testing::MemoryPort port{(kCategories * kPerCategory + 2) * kRegisterBytes};
    explorer::detail::PortAdapter adapter(port);
    GenApi::CNodeMapRef map("Device");
    map._LoadXMLFromString(description().toUtf8().constData());
    map._Connect(&adapter, "Device");
    explorer::detail::DeviceWorker worker;
    for (auto _ : state) {
        explorer::detail::FeatureTreeModel model(*map._GetNodeMap(), worker);
        benchmark::DoNotOptimize(model.featureCount());
    }
}
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);

void BM_BuildTree(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        // A new description: loads it, builds the model, expands and lays out the tree, which the first
        // paint shows with placeholders while the worker reads the rows on screen.
        shown.widget.SetProperty(static_cast<int>(explorer::Property::DescriptionText), description());
        shown.tree()->viewport()->repaint();
    }
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_BuildTreeWithValues(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        // As above, until the rows on screen show their values.
        shown.widget.SetProperty(static_cast<int>(explorer::Property::DescriptionText), description());
        shown.tree()->viewport()->repaint();
        shown.widget.waitForDevice();
        shown.tree()->viewport()->repaint();
    }
}
BENCHMARK(BM_BuildTreeWithValues)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    Shown shown;
    auto* search = shown.widget.findChild<QLineEdit*>(QStringLiteral("search"));
    bool longer = false;
    for (auto _ : state) {
        // One more or one fewer character: "Feature1" matches 1,111 features, "Feature12" 111.
        search->setText(longer ? QStringLiteral("Feature12") : QStringLiteral("Feature1"));
        shown.tree()->viewport()->repaint();
        longer = !longer;
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// One paint of what is on screen, values known: the share of painting in the redraw below.
void BM_Paint(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    for (auto _ : state)
        shown.tree()->viewport()->repaint();
}
BENCHMARK(BM_Paint)->Arg(kUsualHeight)->Arg(kTallHeight)->Unit(benchmark::kMillisecond);

void BM_RedrawAfterInvalidation(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    QAbstractItemModel* model = shown.tree()->model();
    const QModelIndexList found =
        model->match(model->index(0, 0), kNameRole, QStringLiteral("Refresh"), 1, Qt::MatchExactly);
    if (found.isEmpty()) {
        state.SkipWithError("no Refresh row");
        return;
    }
    const QModelIndex refresh = found.front().siblingAtColumn(1);
    int value = 0;
    for (auto _ : state) {
        // The write goes to the worker and invalidates 200 features; the rows on screen are read again
        // by the worker and painted as their values arrive.
        model->setData(refresh, ++value);
        shown.widget.waitForDevice();
        shown.tree()->viewport()->repaint();
    }
}
BENCHMARK(BM_RedrawAfterInvalidation)->Arg(kUsualHeight)->Arg(kTallHeight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
