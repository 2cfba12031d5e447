// The device-parameters window: the control's properties, keys and closing, and the camera window's part.
#include "camera/parameters/camera_config_dlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <cstring>
#include <explorer/genicam_explorer.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace varda {
namespace {

// Reads a test description whole into a string. The open check is an EXPECT, so a file that can't
// be opened marks the test as failed but still returns, with an empty string.
std::string readFixture(const char* name) {
    QFile file(QStringLiteral(VARDA_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Device memory both node maps read: the host's own (test thread) and the one the explorer builds (its
// device thread).
class MemoryCameraPort final : public client::_IPort {
public:
    client::HRESULT Read(int64_t address, void* buffer, int64_t length) override {
        const std::lock_guard lock(mutex_);
        // The end of the range may equal the size but not pass it. With 0x1000 bytes, four bytes
        // at 0xFFC are read, while four at 0xFFD fail and leave the buffer untouched.
        if (address < 0 || address + length > static_cast<int64_t>(bytes_.size()))
            return client::E_FAIL;
        std::memcpy(buffer, bytes_.data() + address, static_cast<size_t>(length));
        return client::S_OK;
    }
    client::HRESULT Write(int64_t address, const void* buffer, int64_t length) override {
        const std::lock_guard lock(mutex_);
        if (address < 0 || address + length > static_cast<int64_t>(bytes_.size()))
            return client::E_FAIL;
        std::memcpy(bytes_.data() + address, buffer, static_cast<size_t>(length));
        return client::S_OK;
    }
    // Stores the value most significant byte first: 640 is 0x280 and becomes 00 00 02 80. It takes
    // no lock itself because Write does, and locking the non-recursive mutex_ here as well would
    // deadlock.
    void setU32(int64_t address, uint32_t value) {
        uint8_t big[4];
        for (int i = 0; i < 4; ++i)
            big[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        Write(address, big, sizeof big);
    }

private:
    std::mutex mutex_; // guards bytes_
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(0x1000, 0);
};

// The GenApi port of the host's own map over the same memory, as the camera window's _CCameraPort is.
class GenApiOverMemory final : public GenApi::IPort {
public:
    explicit GenApiOverMemory(MemoryCameraPort& memory) : memory_(memory) {}
    // The two port interfaces order their arguments differently: GenApi passes the buffer first,
    // the client port the address first. The swap here and in Write is the whole adaptation.
    void Read(void* buffer, int64_t address, int64_t length) override {
        memory_.Read(address, buffer, length);
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        memory_.Write(address, buffer, length);
    }
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }

private:
    MemoryCameraPort& memory_;
};

// Stands in for the camera window. The settings a test may change are public and are read by the
// dialog through the overrides, while calls coming from the dialog are recorded in changed and
// commands.
class RecordingHost final : public CameraConfigHost {
public:
    explicit RecordingHost(const char* fixture) : description_(readFixture(fixture)) {
        // The description is loaded before the port is connected, because the port node that
        // _Connect attaches to exists only once the XML has been parsed. The last step puts 640 in
        // the register that the tests read as Width.
        map_._LoadXMLFromString(description_.c_str());
        map_._Connect(&genapiPort_);
        memory.setU32(0x100, 640);
    }
    const std::string& descriptionText() const override { return description_; }
    GenApi::CNodeMapRef& deviceNodeMap() override { return map_; }
    client::_IPort& cameraPort() override { return memory; }
    bool monitorOnly() const override { return monitor; }
    bool acquisitionRunning() const override { return running; }
    // Records the name and returns whatever the test has put in answer, so a test can check how
    // the dialog treats a non-zero reply.
    long sendParameterChanged(const char* featureName) override {
        changed.emplace_back(featureName);
        return answer;
    }
    void runDeviceParametersCommand() override { ++commands; }

    MemoryCameraPort memory;
    bool monitor = false;
    bool running = false;
    long answer = 0;
    std::vector<std::string> changed;
    int commands = 0;

private:
    std::string description_;
    GenApiOverMemory genapiPort_{memory};
    // Declared last, so it is destroyed first, while the port it is connected to and the memory
    // behind that port still exist.
    GenApi::CNodeMapRef map_{"Device"};
};

class CameraConfigDlgTest : public ::testing::Test {
protected:
    // The camera window gets a fixed place and is shown, so that its frame geometry is real when a
    // dialog is centred on it.
    CameraConfigDlgTest() {
        cameraWindow.setGeometry(200, 150, 900, 700);
        cameraWindow.show();
    }
    // Finds the row whose Qt::UserRole + 2 data is exactly "Width", at whatever depth of the tree,
    // and returns its neighbour in column 1, where the value is shown and edited. The result is an
    // invalid index when no row matches.
    QModelIndex widthValue(CCameraConfigDlg& window) const {
        const QAbstractItemModel* model = window.findChild<QTreeView*>(QStringLiteral("features"))->model();
        const QModelIndexList found =
            model->match(model->index(0, 0), Qt::UserRole + 2, QStringLiteral("Width"), 1,
                         Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(1);
    }

    RecordingHost host{"device_port_named_device.xml"};
    QWidget cameraWindow;
};

struct PortCase {
    const char* fixture;
    const char* portNodeName;
};

class PortNodeName : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortNodeName, FollowsTheNodeDeviceAndIsSetBeforeTheDescription) {
    RecordingHost host(GetParam().fixture);
    QWidget cameraWindow;
    EXPECT_EQ(CCameraConfigDlg::portNodeName(host.deviceNodeMap()), GetParam().portNodeName);

    CCameraConfigDlg window(host, CCameraConfigDlg::portNodeName(host.deviceNodeMap()), &cameraWindow);
    std::vector<int> order;
    // Connected after construction and before show(), so the ids recorded are those set while the
    // window is being shown. The comparison below is exact: an extra, repeated or reordered
    // property fails it.
    QObject::connect(&window.explorer(), &explorer::CGenicamExplorer::propertySet,
                     [&order](int id) { order.push_back(id); });
    window.show();
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_TRUE(window.explorer().loadError().isEmpty()) << window.explorer().loadError().toStdString();
    EXPECT_EQ(window.findChild<QTreeView*>(QStringLiteral("features"))->model()->rowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, PortNodeName,
                         ::testing::Values(PortCase{"device_port_named_device.xml", "Device"},
                                           PortCase{"device_port_named_camera_port.xml", "CameraPort"}));

TEST_F(CameraConfigDlgTest, OpensCentredOnTheCameraWindowWithItsCaptionAndTheLockedProperty) {
    // Has to be set before open(): the locked property, number 5, is expected to reflect the
    // acquisition state found at opening.
    host.running = true;
    // The camera window is the dialog's Qt parent and would delete it too. The unique_ptr goes
    // first, at the end of the test body, and a deleted child removes itself from its parent, so
    // nothing is deleted twice.
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    EXPECT_EQ(window->windowTitle(), "Device Configuration");
    EXPECT_EQ(window->objectName(), "135");
    EXPECT_NE(window->findChild<explorer::CGenicamExplorer*>(QStringLiteral("1402")), nullptr);
    EXPECT_EQ(window->parentWidget(), &cameraWindow);
    // A centre is computed in whole pixels, so a difference of up to 2 in x and y together is
    // accepted.
    EXPECT_LE((window->frameGeometry().center() - cameraWindow.frameGeometry().center()).manhattanLength(),
              2);
    EXPECT_EQ(window->explorer().GetProperty(5), explorer::PropertyValue(true));
    // The cast gives the interface pointer that cameraPort() hands out, so the same pointer type
    // is compared on both sides.
    EXPECT_EQ(window->explorer().GetProperty(3),
              explorer::PropertyValue(static_cast<client::_IPort*>(&host.memory)));
}

TEST_F(CameraConfigDlgTest, OpeningInvalidatesTheCameraWindowsNodeMap) {
    GenApi::CIntegerPtr width = host.deviceNodeMap()._GetNode("Width");
    // This first read fills the node's cache. The register is then changed behind the map's back,
    // so 640 is still returned until open() invalidates the nodes and the next read fetches 800.
    EXPECT_EQ(width->GetValue(), 640);
    host.memory.setU32(0x100, 800);
    EXPECT_EQ(width->GetValue(), 640) << "cached";
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    EXPECT_EQ(width->GetValue(), 800);
}

TEST_F(CameraConfigDlgTest, AChangeReachesTheCameraWindowWithItsName) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    host.answer = 1;
    const QModelIndex width = widthValue(*window);
    // QModelIndex gives only a const model, hence the cast to edit through it as a delegate would.
    // The write is carried out on the device thread, so the recorded name is checked only after
    // waitForDevice().
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(width.model())->setData(width, 1024));
    ASSERT_TRUE(window->explorer().waitForDevice()) << "the explorer writes on its device thread";
    EXPECT_EQ(host.changed, std::vector<std::string>{"Width"});
    (void)width.data(); // asks for the row's read, as a paint would
    ASSERT_TRUE(window->explorer().waitForDevice());
    EXPECT_EQ(width.data().toString(), "1024") << "the device's value, whatever the answer";
}

TEST_F(CameraConfigDlgTest, MonitorOnlyReachesTheControl) {
    host.monitor = true;
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    EXPECT_FALSE(widthValue(*window).flags() & Qt::ItemIsEditable);
}

TEST_F(CameraConfigDlgTest, LockedFromTheAcquisitionThreadArrivesOnTheGuiThread) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    std::vector<QThread*> threads;
    // The connection has no receiver object, so the lambda runs directly in whichever thread emits
    // the signal. QThread::currentThread() therefore tells where the property was really set.
    QObject::connect(&window->explorer(), &explorer::CGenicamExplorer::propertySet, [&threads](int id) {
        if (id == 5)
            threads.push_back(QThread::currentThread());
    });
    EXPECT_EQ(window->explorer().GetProperty(5), explorer::PropertyValue(false));
    std::thread acquisition([&window] { window->setParametersLocked(true); });
    // After the join the call has returned and the other thread can no longer touch the vector. It
    // must still be empty, because the GUI thread has not processed events since; qWaitFor below
    // does that and lets the change arrive.
    acquisition.join();
    EXPECT_TRUE(threads.empty()) << "not on the acquisition thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !threads.empty(); }));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.front(), QThread::currentThread());
    EXPECT_EQ(window->explorer().GetProperty(5), explorer::PropertyValue(true));
}

TEST_F(CameraConfigDlgTest, EnterAndEscapeAreDiscardedWhileTheWindowHoldsTheFocus) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    // Precondition of the whole test: the focus is on the dialog itself and not on a child. The
    // same Escape sent to the tree closes the window, as a later test shows.
    ASSERT_EQ(window->focusWidget(), window.get());
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host.commands, 0);
    // Called directly, as the OK path. Unlike cancelling, accepting leaves the command counter at
    // 0.
    window->accept();
    EXPECT_FALSE(window->isVisible()) << "OK ends it while the window holds the focus";
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(host.commands, 0);
}

TEST_F(CameraConfigDlgTest, OkDoesNothingWhileTheFocusIsInTheControl) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    // Moving the focus into the tree is the only difference from the test before, and it is enough
    // to make accept() leave the window open.
    window->findChild<QTreeView*>(QStringLiteral("features"))->setFocus();
    window->accept();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CameraConfigDlgTest, EscapeInTheControlCancelsAndRunsTheCommand) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    auto* tree = window->findChild<QTreeView*>(QStringLiteral("features"));
    tree->setFocus();
    // The key goes to the tree, which holds the focus, and from there ends the dialog as rejected.
    // The command must run exactly once on this path, not once per step of closing.
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(host.commands, 1);
}

TEST_F(CameraConfigDlgTest, TheCloseBoxCancelsAndRunsTheCommand) {
    std::unique_ptr<CCameraConfigDlg> window(CCameraConfigDlg::open(host, &cameraWindow));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.commands, 1);
}

TEST_F(CameraConfigDlgTest, TheLevelAndTheSizeTheUserChoseComeBackInTheNextWindow) {
    // Clears what an earlier window or test run stored for this user. Otherwise the level 0 and
    // the 480 x 640 size expected from the first window would depend on the machine's history.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varda-Software"),
              QStringLiteral("VardaSoftware"))
        .clear();
    {
        std::unique_ptr<CCameraConfigDlg> first(CCameraConfigDlg::open(host, &cameraWindow));
        EXPECT_EQ(first->explorer().visibilityLevel(), 0) << "Beginner until the user chooses";
        EXPECT_EQ(first->size(), QSize(480, 640));
        // Index 2 is the entry the second window shows as "Guru". Level and size are both changed
        // before close(), and the first window is destroyed at the end of the block, so the second
        // can learn them only from the stored settings.
        first->findChild<QComboBox*>(QStringLiteral("visibility"))->setCurrentIndex(2);
        first->resize(560, 720);
        first->close();
    }
    std::unique_ptr<CCameraConfigDlg> second(CCameraConfigDlg::open(host, &cameraWindow));
    EXPECT_EQ(second->explorer().visibilityLevel(), 2);
    EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("visibility"))->currentText(), "Guru");
    EXPECT_EQ(second->size(), QSize(560, 720));
}

} // namespace
} // namespace varda
