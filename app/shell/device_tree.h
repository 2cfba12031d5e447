// DeviceTree: tree control 1002 of the main window, its images, records and tips. GUI thread only.
#pragma once

#include "shell/device_record.h"
#include "ui/artwork.h"

#include <QString>
#include <QTreeWidget>
#include <map>
#include <optional>

namespace varda {

// Items carry their image (TreeImage) and, for openable devices, a DeviceRecord. Tips come from a map
// of item to text that the discovery fills; an item without an entry shows no tip. Tips stay up 15 s.
class DeviceTree final : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kTipDisplayMs = 15000;

    explicit DeviceTree(QWidget* parent);

    // Inserts an item at the end of parent's children (a root item when parent is null).
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, TreeImage image);
    void setImage(QTreeWidgetItem* item, TreeImage image);
    static TreeImage image(const QTreeWidgetItem* item);

    void setRecord(QTreeWidgetItem* item, const DeviceRecord& record);
    void clearRecord(QTreeWidgetItem* item);
    static std::optional<DeviceRecord> record(const QTreeWidgetItem* item);

    void setTip(const QTreeWidgetItem* item, const QString& text);
    // The tip the control shows for the item; empty when the map has none.
    QString tip(const QTreeWidgetItem* item) const;

    // The selected item, or null. Not currentItem(): Ctrl+click deselects an item that stays current.
    QTreeWidgetItem* selectedItem() const;

    // Frees every record, empties the tip map and deletes every item.
    void clearAll();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    QList<QIcon> images_;
    std::map<const QTreeWidgetItem*, QString> tips_;
};

} // namespace varda
