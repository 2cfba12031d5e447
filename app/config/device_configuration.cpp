// Export and import of device configuration files: the feature work of each, run by runWithProgress.
#include "config/device_configuration.h"

#include "config/dcf_format.h"
#include "config/dcf_reader.h"
#include "config/dcf_writer.h"
#include "config/dev_cfg_export_import_dlg.h"
#include "config/progress_run.h"

#include <QStringList>
#include <client/parameter_lock.h>
#include <climits>
#include <string>
#include <vector>

namespace varda {
namespace {

QString text(const GenICam::GenericException& error) {
    return QString::fromUtf8(error.GetDescription());
}

int progressSteps(std::size_t count) {
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// At most this many names are listed in the warning about skipped features; the rest are counted.
constexpr qsizetype kListedSkipped = 12;

QString skippedWarning(const QStringList& skipped) {
    QString names = skipped.mid(0, kListedSkipped).join(QStringLiteral("\n"));
    if (skipped.size() > kListedSkipped)
        names += QStringLiteral("\n... and %1 more").arg(skipped.size() - kListedSkipped);
    return QStringLiteral("%1 setting(s) of the file were not applied, because this camera has no such "
                          "feature or cannot write it now:\n%2")
        .arg(skipped.size())
        .arg(names);
}

// Values the camera refused: one failure gets its own box, as the engine words it; more get one box
// that lists the first ones in file order and counts the rest, so a file of thousands of bad entries
// asks for one click, not thousands.
QString refusedSummary(const QStringList& refused) {
    QString lines = refused.mid(0, kListedSkipped).join(QStringLiteral("\n"));
    if (refused.size() > kListedSkipped)
        lines += QStringLiteral("\n... and %1 more").arg(refused.size() - kListedSkipped);
    return QStringLiteral("The camera refused %1 setting(s) of the file; they keep their values:\n%2")
        .arg(refused.size())
        .arg(lines);
}

// What the memory variants report instead of a progress window: the texts of the boxes the file
// variants would show, in order.
class CollectedProblems {
public:
    explicit CollectedProblems(std::vector<std::string>& problems) : problems_(problems) {}
    void setSteps(int) {}
    void step() {}
    void setLabel(const QString&) {}
    void showError(const QString& text) { problems_.push_back(text.toStdString()); }
    void showWarning(const QString& text) { problems_.push_back(text.toStdString()); }

private:
    std::vector<std::string>& problems_;
};

template <typename Report>
void exportFeatures(GenApi::CNodeMapRef& deviceMap, DcfWriter& writer, Report& progress) {
    GenApi::NodeList_t nodes;
    deviceMap._GetNodes(nodes);
    progress.setSteps(progressSteps(nodes.size()));
    for (GenApi::INode* node : nodes) {
        progress.step();
        try {
            const std::optional<const char*> element = dcfElementName(*node);
            if (!element)
                continue;
            const GenICam::gcstring name = node->GetName();
            progress.setLabel(QStringLiteral("Exporting ") + QString::fromUtf8(name.c_str()));
            const GenApi::CValuePtr value(node);
            writer.add(*element, name.c_str(), value->ToString(false).c_str());
        } catch (const GenICam::GenericException& error) {
            progress.showError(text(error));
        }
    }
}

bool exportFile(const std::string& path, GenApi::CNodeMapRef& deviceMap, ProgressReporter& progress) {
    DcfWriter writer;
    exportFeatures(deviceMap, writer, progress);
    if (const std::string failure = writer.save(path); !failure.empty()) {
        progress.showError(QString::fromStdString(failure));
        return false;
    }
    return true;
}

template <typename Report>
bool importFeatures(const DcfContents& contents, GenApi::CNodeMapRef& deviceMap, Report& progress) {
    if (!contents.loadFailure.empty()) {
        progress.showError(QString::fromStdString(contents.loadFailure));
        return false;
    }
    progress.setSteps(progressSteps(contents.childCount));
    QStringList skipped;
    QStringList refused;
    for (const DcfEntry& entry : contents.entries) {
        progress.step();
        const QString name = QString::fromStdString(entry.name);
        // Files saved before the lock was left out may hold it; written, it would lock a stopped camera.
        if (entry.name == client::kParameterLockFeature)
            continue;
        try {
            GenApi::INode* const node = deviceMap._GetNode(entry.name.c_str());
            if (!node || node->GetAccessMode() != GenApi::RW) {
                skipped.push_back(name);
                continue;
            }
            progress.setLabel(QStringLiteral("Importing ") + QString::fromUtf8(node->GetName().c_str()));
            const GenApi::CValuePtr value(node);
            if (!value) {
                // A writable node without a value (a command, a port): nothing a file can set.
                skipped.push_back(name);
                continue;
            }
            value->FromString(entry.value.c_str(), true);
        } catch (const GenICam::GenericException& error) {
            refused.push_back(text(error));
        }
    }
    if (refused.size() == 1)
        progress.showError(refused.front());
    else if (refused.size() > 1)
        progress.showError(refusedSummary(refused));
    if (!contents.fault.empty()) {
        progress.step();
        progress.showError(QString::fromStdString(contents.fault));
        return false;
    }
    if (!skipped.isEmpty())
        progress.showWarning(skippedWarning(skipped));
    return true;
}

} // namespace

bool ExportDeviceConfiguration(const QString& path, GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes,
                               QWidget* window) {
    CDevCfgExportImportDlg dialog(window, QStringLiteral("Exporting device configuration..."));
    return runWithProgress(dialog, boxes, window, [&](ProgressReporter& progress) {
        return exportFile(path.toStdString(), deviceMap, progress);
    });
}

bool ImportDeviceConfiguration(const QString& path, GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes,
                               QWidget* window) {
    CDevCfgExportImportDlg dialog(window, QStringLiteral("Importing device configuration..."));
    return runWithProgress(dialog, boxes, window, [&](ProgressReporter& progress) {
        return importFeatures(readDcfFile(path.toStdString()), deviceMap, progress);
    });
}

ConfigurationText ExportDeviceConfigurationText(GenApi::CNodeMapRef& deviceMap) {
    ConfigurationText exported;
    DcfWriter writer;
    CollectedProblems problems(exported.failures);
    exportFeatures(deviceMap, writer, problems);
    exported.text = writer.text();
    return exported;
}

bool ImportDeviceConfigurationText(const std::string& text, GenApi::CNodeMapRef& deviceMap,
                                   std::vector<std::string>& problems) {
    CollectedProblems report(problems);
    return importFeatures(parseDcfText(text, "the configuration in memory"), deviceMap, report);
}

} // namespace varda
