/*
 * Builds and runs a lazily read folder tree. Expanding a node drops its old children, gives the
 * new reading a serial number and starts a job off the UI thread; the answer returns through a
 * posted call, which adds the nodes if the serial still matches. Nodes and the path table point at
 * each other: a node keeps its index as item data, the table keeps the node's pointer, so both
 * change together. A path is selected by a walk that expands one prefix at a time and resumes when
 * children arrive. Create comes first, then pvAddDrives, then setPath.
 */
#include "ui/folder/cls_tree_view.h"

#include "core/path_ops.h"
#include "ui/controls/control_support.h"

#include <QFileIconProvider>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sonelle {
namespace {

// These roles hold a node's own data in column 0. The documents folder and "/" have the fixed
// indexes 0 and 1, the other drives follow from 2, and folder nodes take whatever index the
// table's append returns.
constexpr int kIndexRole = Qt::UserRole;         // int: the record in the path table
constexpr int kSerialRole = Qt::UserRole + 1;    // quint64: the read that made the node
constexpr int kTextualRole = Qt::UserRole + 2;   // bool: the folder's name is text
constexpr int kFolderRole = Qt::UserRole + 3;    // bool: a folder node (open/closed icons)
constexpr int kDocumentsIndex = 0;
constexpr int kFirstDriveIndex = 1;

QIcon themed(const QFileIconProvider& provider, const char* name, QAbstractFileIconProvider::IconType fallback)
{
    return QIcon::fromTheme(QLatin1String(name), provider.icon(fallback));
}

// ShowIndicator draws the expand button even on a node without children, which is how an unread
// folder can be opened at all. The other policy hides the button only while the node has no
// children.
void markChildren(QTreeWidgetItem* node, bool hasChildren)
{
    node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

}  // namespace

clsTreeView::clsTreeView(QObject* parent) : QObject(parent) {}

// The tree is a child of the host, so a host that went first has deleted it already and m_tree
// would dangle; the QPointer m_host is null then and the delete is skipped.
clsTreeView::~clsTreeView()
{
    // The control goes with its host; reads still running report to nobody.
    if (m_tree && m_host)
        delete m_tree;
}

// Returns false without a host and on a second call. The host must have no layout yet, as one is
// installed here to make the tree fill it.
bool clsTreeView::Create()
{
    if (!m_host || m_tree)
        return false;
    // The desktop's icon theme, else the icons Qt draws for these kinds.
    const QFileIconProvider provider;
    // The values follow the member order of Icons: desktop, documents, drive, folder, folderOpen.
    // They are kept because nodes are created, and folder icons swapped, long after this.
    m_icons = Icons{themed(provider, "user-desktop", QAbstractFileIconProvider::Desktop),
                    themed(provider, "folder-documents", QAbstractFileIconProvider::Folder),
                    // Qt's own drive picture is a pale grey that reads as disabled; ours
                    // is drawn in full colour.
                    QIcon::fromTheme(QStringLiteral("drive-harddisk"), QIcon(QStringLiteral(":/sonelle/icons/drive.svg"))),
                    themed(provider, "folder", QAbstractFileIconProvider::Folder),
                    themed(provider, "folder-open", QAbstractFileIconProvider::Folder)};
    m_tree = new QTreeWidget(m_host);
    m_tree->setObjectName(QStringLiteral("Treeview"));
    m_tree->setAccessibleName(QStringLiteral("資料夾"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFont(controlFont(9));
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setUniformRowHeights(true);
    m_tree->setFocusPolicy(Qt::StrongFocus);
    // Long names scroll sideways instead of being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The only column is also the last section; if it stretched to the view's width, it would not
    // follow its contents and nothing would scroll sideways.
    m_tree->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_host->setFocusProxy(m_tree);
    // Connected before any node exists, because the expansion of the root in pvAddDrives is what
    // starts the first reading.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &clsTreeView::onExpanded);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &clsTreeView::onCurrentChanged);
    return true;
}

// Does nothing before Create or when the root exists.
void clsTreeView::pvAddDrives()
{
    if (!m_tree || m_root)
        return;
    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("桌面")});
    m_root->setIcon(0, m_icons.desktop);
    m_root->setData(0, kIndexRole, kRootIndex);
    m_root->setData(0, kTextualRole, true);
    // Expandable before its children arrive.
    markChildren(m_root, true);
    // This selection runs onCurrentChanged with m_codeSelects false, which ends a walk under way;
    // a path set before this call is therefore lost.
    m_tree->setCurrentItem(m_root);
    pvTVExpand(m_root);
}

void clsTreeView::pvTVExpand(QTreeWidgetItem* node)
{
    if (m_tree && node)
        m_tree->expandItem(node);
}

int clsTreeView::indexOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kIndexRole).toInt() : kRootIndex;
}

// The table stores nodes as untyped const pointers, hence the casts. The root has no record and is
// answered from m_root.
QTreeWidgetItem* clsTreeView::itemOf(int index) const
{
    if (index == kRootIndex)
        return m_root;
    return static_cast<QTreeWidgetItem*>(const_cast<void*>(m_table.node(index)));
}

// The miss is tested before itemOf, since kRootIndex is -1 and a negative index passed on could
// come back as the root.
QTreeWidgetItem* clsTreeView::nodeOfPath(const QString& path) const
{
    const int index = m_table.find(path);
    return index < 0 ? nullptr : itemOf(index);
}

// Collapsing a node removes nothing: its children and their records stay until this next expansion
// replaces them.
void clsTreeView::onExpanded(QTreeWidgetItem* node)
{
    // Every opening reads the disk again.
    if (node == m_root)
        AddRootChildren(node);
    else
        FillChildren(node);
}

// Deletes everything below a node, after clearing the records, readings and mark jobs that refer
// to it. Answers still on their way then find no matching entry or serial and are dropped.
void clsTreeView::removeChildren(QTreeWidgetItem* node)
{
    // A selected node that goes hands the selection to the folder being read again.
    for (QTreeWidgetItem* at = m_tree->currentItem(); at; at = at->parent()) {
        // The climb finds a current item at any depth: with b current in node/a/b, it goes from b
        // to a, whose parent is the node. The selection moves before the deletion, so
        // onCurrentChanged still gets a live previous item.
        if (at->parent() == node) {
            selectFromCode(node);
            break;
        }
    }
    stopMarks(indexOf(node));
    // A work list instead of recursion: each item taken from the end is forgotten and its own
    // children are queued.
    std::vector<QTreeWidgetItem*> pending(size_t(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i)
        pending[size_t(i)] = node->child(i);
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        const int index = indexOf(item);
        m_table.forget(index);
        m_fills.remove(index);
        stopMarks(index);
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
    // Deleting an item deletes its subtree too, so only the direct children are deleted here.
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    qDeleteAll(children);
}

// The serial is stored twice: the entry in m_fills goes when rootRead takes the answer, while
// m_rootSerial stays to check the drives, which come later.
void clsTreeView::AddRootChildren(QTreeWidgetItem* root)
{
    removeChildren(root);
    m_table.resetRoot();
    const quint64 serial = ++m_serial;
    m_rootSerial = serial;
    m_fills.insert(kRootIndex, serial);
    m_jobs.start([this, serial](const OffThread::Post& post) {
        const QString documents = documentsFolder();
        const Drive root = rootDrive();
        const QString desktop = desktopFolder();
        std::vector<SubFolder> folders = desktop.isEmpty() ? std::vector<SubFolder>() : listSubfolders(desktop);
        post([this, serial, documents, root, folders] { rootRead(serial, documents, root, folders); });
    });
}

// Adds the documents folder, "/" and the desktop's folders, then starts the two slower jobs: the
// expand marks and the other drives. A reading that a newer one has replaced is ignored.
void clsTreeView::rootRead(quint64 serial, const QString& documents, const Drive& root,
                           const std::vector<SubFolder>& folders)
{
    if (m_fills.value(kRootIndex) != serial || !m_root)
        return;
    m_fills.remove(kRootIndex);

    auto* documentsNode = new QTreeWidgetItem(m_root, {QStringLiteral("我的文件夾")});
    documentsNode->setIcon(0, m_icons.documents);
    documentsNode->setData(0, kIndexRole, kDocumentsIndex);
    documentsNode->setData(0, kTextualRole, true);
    markChildren(documentsNode, true);
    m_table.set(kDocumentsIndex, documents, documentsNode);

    auto* rootNode = new QTreeWidgetItem(m_root, {root.name});
    rootNode->setIcon(0, m_icons.drive);
    rootNode->setData(0, kIndexRole, kFirstDriveIndex);
    rootNode->setData(0, kTextualRole, true);
    markChildren(rootNode, true);
    m_table.set(kFirstDriveIndex, root.path, rootNode);

    // The desktop's folders keep the file system's order.
    std::vector<std::pair<int, QString>> added;
    for (const SubFolder& folder : folders) {
        QTreeWidgetItem* node = addFolderNode(m_root, folder, serial);
        added.emplace_back(indexOf(node), folder.path);
    }
    readSubfolderMarks(kRootIndex, added, serial);
    // The other drives go between "/" and the desktop's folders once they are known; a
    // mount that does not answer holds up only them.
    m_jobs.start([this, serial](const OffThread::Post& post) {
        std::vector<Drive> drives = otherDrives();
        post([this, serial, drives] { drivesRead(serial, drives); });
    });
    // Listeners get this signal for the root again when the drives arrive.
    emit filled(m_root);
    continueWalk();
}

// Compares with m_rootSerial, as the root's entry in m_fills is gone by now. A null "/" node means
// there is no place to insert after.
void clsTreeView::drivesRead(quint64 serial, const std::vector<Drive>& drives)
{
    // Only into the root's children they were read for.
    QTreeWidgetItem* first = itemOf(kFirstDriveIndex);
    if (serial != m_rootSerial || !m_root || !first)
        return;
    // With the documents folder in row 0 and "/" in row 1, the first drive goes to row 2 with
    // index 2, the next to row 3 with index 3. Drives whose index would reach kRootSlots are left
    // out.
    int position = m_root->indexOfChild(first) + 1;
    int index = kFirstDriveIndex + 1;
    for (const Drive& drive : drives) {
        if (index >= FolderPathTable::kRootSlots)
            break;
        auto* node = new QTreeWidgetItem({drive.name});
        node->setIcon(0, m_icons.drive);
        node->setData(0, kIndexRole, index);
        node->setData(0, kTextualRole, true);
        markChildren(node, true);
        m_root->insertChild(position++, node);
        m_table.set(index++, drive.path, node);
    }
    emit filled(m_root);
}

// The path is copied from the table here, so the worker does not touch the table. Inserting the
// new serial replaces that of a reading still in flight for the same node.
void clsTreeView::FillChildren(QTreeWidgetItem* node)
{
    removeChildren(node);
    const int index = indexOf(node);
    const QString path = m_table.path(index);
    const quint64 serial = ++m_serial;
    m_fills.insert(index, serial);
    m_jobs.start([this, index, serial, path](const OffThread::Post& post) {
        bool readable = false;
        std::vector<SubFolder> folders = listSubfolders(path, &readable);
        post([this, index, serial, folders, readable] { childrenRead(index, serial, folders, readable); });
    });
}

void clsTreeView::childrenRead(int index, quint64 serial, const std::vector<SubFolder>& folders, bool readable)
{
    // Serials start at 1 and value() gives 0 for a missing entry, so an answer for a removed node
    // does not match. If reading 7 was followed by reading 8, the answer of 7 is dropped and 8 is
    // still awaited.
    if (m_fills.value(index) != serial)
        return;  // read again since, or removed
    m_fills.remove(index);
    QTreeWidgetItem* node = itemOf(index);
    if (!node)
        return;
    std::vector<SubFolder> sorted = folders;
    if (readable) {
        // By text, as a user reads a folder list.
        std::stable_sort(sorted.begin(), sorted.end(), [](const SubFolder& a, const SubFolder& b) {
            // Case decides only between names that are otherwise equal: "b", "ab", "Ab" become
            // "Ab", "ab", "b".
            const int byText = a.name.compare(b.name, Qt::CaseInsensitive);
            return byText != 0 ? byText < 0 : a.name < b.name;
        });
    }
    std::vector<std::pair<int, QString>> added;
    for (const SubFolder& folder : sorted) {
        QTreeWidgetItem* child = addFolderNode(node, folder, serial);
        added.emplace_back(indexOf(child), folder.path);
    }
    // Only a folder that was read and found empty loses its expand button; an unreadable one keeps
    // it and can be opened again.
    if (readable) {
        if (sorted.empty())
            markChildren(node, false);
        m_tree->scrollToItem(node);
    }
    readSubfolderMarks(index, added, serial);
    emit filled(node);
    continueWalk();
}

// The node is created first because the table needs its pointer, and the index the table returns
// is then written back to the node.
QTreeWidgetItem* clsTreeView::addFolderNode(QTreeWidgetItem* parent, const SubFolder& folder, quint64 serial)
{
    auto* node = new QTreeWidgetItem(parent, {folder.name});
    node->setIcon(0, m_icons.folder);
    node->setToolTip(0, folder.name);
    const int index = m_table.append(folder.path, node);
    node->setData(0, kIndexRole, index);
    node->setData(0, kSerialRole, serial);
    // A child of a folder whose name is no text cannot be reached by its path either.
    node->setData(0, kTextualRole, folder.textual && parent->data(0, kTextualRole).toBool());
    node->setData(0, kFolderRole, true);
    // Expandable until the disk says it has no subfolders.
    markChildren(node, true);
    return node;
}

void clsTreeView::readSubfolderMarks(int parent, const std::vector<std::pair<int, QString>>& children,
                                     quint64 serial)
{
    if (children.empty())
        return;
    // The flag is shared: the worker keeps its copy alive after stopMarks has taken the entry out
    // of m_marks.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_marks.insert(parent, stop);
    m_jobs.start([this, children, serial, stop](const OffThread::Post& post) {
        // One answer per folder, so that a folder that does not answer holds up only the
        // marks after it. Children removed meanwhile need none.
        for (const auto& [index, path] : children) {
            if (*stop)
                return;
            const bool has = HasSubfolder(path);
            if (!post([this, index, serial, has] { subfolderKnown(index, serial, has); }))
                return;
        }
    });
}

void clsTreeView::stopMarks(int parent)
{
    // take() returns a null pointer when no marks were started for this parent.
    if (const auto stop = m_marks.take(parent))
        *stop = true;
}

// Nodes start out expandable, so only the answer "no subfolders" changes anything. The serial must
// be the one addFolderNode stored, or the answer belongs to another reading's node.
void clsTreeView::subfolderKnown(int index, quint64 serial, bool hasSubfolder)
{
    QTreeWidgetItem* node = itemOf(index);
    if (!node || node->data(0, kSerialRole).toULongLong() != serial || hasSubfolder)
        return;
    // Not while it is being read again or shows children already read.
    if (!m_fills.contains(index) && node->childCount() == 0)
        markChildren(node, false);
}

// The open icon follows the current item, not the expansion. Documents, drives and the root lack
// kFolderRole and keep their icons.
void clsTreeView::onCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (!m_codeSelects)
        m_walk.active = false;  // the user's choice ends a walk under way
    if (previous && previous->data(0, kFolderRole).toBool())
        previous->setIcon(0, m_icons.folder);
    if (current && current->data(0, kFolderRole).toBool())
        current->setIcon(0, m_icons.folderOpen);
    if (!current || current == m_root)
        return;
    // The path is taken now and copied into the timer call, since the node may be deleted before
    // the timer fires.
    const QString path = m_table.path(indexOf(current));
    // Once the tree has drawn the new selection.
    QTimer::singleShot(0, this, [this, path] { emit ChangeAfter(path); });
}

QString clsTreeView::Path() const
{
    if (!m_tree)
        return {};
    const QTreeWidgetItem* node = m_tree->currentItem();
    // An item can be current without being selected, so both are checked.
    if (!node || node == m_root || !node->isSelected())
        return {};
    return m_table.path(indexOf(node));
}

// Climbs to the first node whose textual flag is set. As addFolderNode passes a false flag down,
// that node has a textual path throughout. A desktop folder with a non-textual name climbs to the
// root and gives an empty string.
QString clsTreeView::storablePath() const
{
    if (!m_tree || Path().isEmpty())
        return {};
    const QTreeWidgetItem* node = m_tree->currentItem();
    while (node && node != m_root && !node->data(0, kTextualRole).toBool())
        node = node->parent();
    return node && node != m_root ? m_table.path(indexOf(node)) : QString();
}

// Overwriting m_walk drops an older walk at whatever step it had reached.
void clsTreeView::setPath(const QString& path)
{
    m_walk = Walk{PathPrefixes(path), 0, true};
    continueWalk();
}

// Called by setPath and again after each reading that delivers children. With three prefixes,
// steps 0 and 1 are expanded and step 2 is selected; a prefix without a node, or an empty list,
// ends the walk with nothing selected.
void clsTreeView::continueWalk()
{
    // The root's children first; then each prefix's node, read before the next prefix.
    if (!m_walk.active || !m_tree || m_fills.contains(kRootIndex))
        return;
    const int last = int(m_walk.prefixes.size()) - 1;
    while (m_walk.step <= last) {
        const int index = m_table.find(m_walk.prefixes[m_walk.step]);
        if (index < 0)
            break;
        QTreeWidgetItem* node = itemOf(index);
        if (m_walk.step == last) {
            endWalk(node);
            return;
        }
        // The step moves on before the expansion, so the call from childrenRead resumes at the
        // next prefix.
        ++m_walk.step;
        // Expanding a collapsed node runs onExpanded at once, which enters the node in m_fills. A
        // node already open and read is not read again, and the loop goes straight on.
        pvTVExpand(node);
        if (m_fills.contains(index))
            return;  // childrenRead goes on
    }
    endWalk(nullptr);
}

// The walk is cleared before the selection changes, so busy() no longer counts it while the
// signals run.
void clsTreeView::endWalk(QTreeWidgetItem* node)
{
    m_walk = Walk{};
    selectFromCode(node);
    if (node)
        m_tree->scrollToItem(node);
    // scrollToItem may have moved the view sideways to a deep node; this brings the left edge
    // back.
    m_tree->horizontalScrollBar()->setValue(0);
}

// The flag works because currentItemChanged calls onCurrentChanged directly, inside
// setCurrentItem, before the flag is reset.
void clsTreeView::selectFromCode(QTreeWidgetItem* node)
{
    m_codeSelects = true;
    if (!node)
        m_tree->clearSelection();
    m_tree->setCurrentItem(node);
    m_codeSelects = false;
}

}  // namespace sonelle
