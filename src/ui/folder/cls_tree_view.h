#pragma once

#include "folders/folder_path_table.h"
#include "folders/folder_scan.h"
#include "folders/off_thread.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace sonelle {

// The folder tree of folder mode, a tree control created in a host box that it fills.
// The root "桌面" stands for the desktop folder; its children are "我的文件夾" (the
// documents folder), the drives (the root file system "/" first, then the other mounted
// real file systems) and the desktop's subfolders. A node's subfolders are read when it
// is expanded, again at every expansion, and a node loses its expand button when it
// turns out to have none. Each node keeps its index into the path table as its item
// parameter.
//
// The disk is read on worker threads only (OffThread): an expansion shows the node's
// children when they arrive, and a node whose folder does not answer simply stays empty
// while the rest of the tree goes on working. Setting the path walks down to its node as
// the nodes above it are read; a newer path, or a node the user picks, ends an older walk.
// UI thread only.
class clsTreeView : public QObject {
    Q_OBJECT
public:
    // The item parameter of the root node, which has no record.
    static constexpr int kRootIndex = -1;

    explicit clsTreeView(QObject* parent = nullptr);
    ~clsTreeView() override;

    // TargetPictureBox: the box that hosts the control, set before Create.
    void setTargetPictureBox(QWidget* box) { m_host = box; }
    QWidget* TargetPictureBox() const { return m_host; }
    // Creates the control in the host box (font, icons, focus passed on from the box).
    bool Create();
    QTreeWidget* hwnd() const { return m_tree; }

    // Builds the root and its children, expands the root and selects it (once).
    void pvAddDrives();
    QTreeWidgetItem* pvTVGetRoot() const { return m_root; }
    // Expands a node; its children are read again when it was collapsed.
    void pvTVExpand(QTreeWidgetItem* node);

    // Path (get): the folder of the selected node, ending with the separator; empty for
    // the root, for no selection and before Create.
    QString Path() const;
    // Path (let): selects the node of `path` (a final separator is added when missing),
    // expanding the nodes of its prefixes on the way; letters are compared as they are.
    // No node for the path: the selection is cleared. Finishes once the nodes above it
    // are read.
    void setPath(const QString& path);
    // The path to keep between runs: Path, or for a folder whose name is not text the
    // nearest folder above it that is; empty when there is none.
    QString storablePath() const;

    const FolderPathTable& pathTable() const { return m_table; }
    // The live node of a folder path (the first match of the table), null when none.
    QTreeWidgetItem* nodeOfPath(const QString& path) const;
    // The node's index in the path table (kRootIndex for the root).
    static int indexOf(const QTreeWidgetItem* node);
    // A node's children are being read, or a path is being walked to.
    bool busy() const { return !m_fills.isEmpty() || m_walk.active; }

signals:
    // The selection moved to a node other than the root (raised once the events pending
    // at the change have run), with the node's path.
    void ChangeAfter(const QString& path);
    // The children of a node arrived and are shown.
    void filled(QTreeWidgetItem* node);

private:
    struct Walk {
        QStringList prefixes;
        int step = 0;
        bool active = false;
    };
    struct Icons {
        QIcon desktop, documents, drive, folder, folderOpen;
    };

    void onExpanded(QTreeWidgetItem* node);
    void onCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void AddRootChildren(QTreeWidgetItem* root);
    void FillChildren(QTreeWidgetItem* node);
    void rootRead(quint64 serial, const QString& documents, const Drive& root, const std::vector<SubFolder>& folders);
    void drivesRead(quint64 serial, const std::vector<Drive>& drives);
    void childrenRead(int index, quint64 serial, const std::vector<SubFolder>& folders, bool readable);
    void subfolderKnown(int index, quint64 serial, bool hasSubfolder);
    QTreeWidgetItem* addFolderNode(QTreeWidgetItem* parent, const SubFolder& folder, quint64 serial);
    // Starts reading whether each new child of `parent` has subfolders (their expand
    // buttons follow); stopMarks ends that reading once the children are gone.
    void readSubfolderMarks(int parent, const std::vector<std::pair<int, QString>>& children, quint64 serial);
    void stopMarks(int parent);
    void removeChildren(QTreeWidgetItem* node);
    QTreeWidgetItem* itemOf(int index) const;
    void continueWalk();
    void endWalk(QTreeWidgetItem* node);
    // Selects a node (null: none) without ending a walk under way.
    void selectFromCode(QTreeWidgetItem* node);

    QPointer<QWidget> m_host;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    FolderPathTable m_table;
    Icons m_icons;
    OffThread m_jobs;
    quint64 m_serial = 0;
    quint64 m_rootSerial = 0;  // the latest reading of the root's children
    QHash<int, quint64> m_fills;  // node index -> the read of its children in flight
    // node index -> the stop flag of the reading of its children's marks
    QHash<int, std::shared_ptr<std::atomic<bool>>> m_marks;
    Walk m_walk;
    bool m_codeSelects = false;  // the selection is being set by the tree itself
};

}  // namespace sonelle
