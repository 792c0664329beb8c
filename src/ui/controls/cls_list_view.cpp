/*
 * Shows a multi-column list in a table view inside a container widget and turns its input,
 * selection and painting into signals. The table subclass passes keys, mouse, focus and paint
 * events to the list object, whose handlers emit signals and tell the subclass whether the table's
 * own handling should still run. Added rows first go into the model and count in its total, but
 * the view learns of them at a flush, so methods that work with view rows flush before they look
 * anything up. Painting runs from a prepaint notice for the whole list to a delegate that calls
 * back for each cell and takes colours and font from the answers. Create must succeed before most
 * calls have an effect; until then they return neutral values or just store the setting.
 */
#include "ui/controls/cls_list_view.h"

#include "ui/controls/control_support.h"
#include "ui/controls/image_list.h"
#include "ui/controls/list_view_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace sonelle {

namespace {
// Longest text `text` hands back.
constexpr int kMaxTextLength = 260;
// Space left of and right of a cell's text, in pixels.
constexpr int kTextPadding = 6;
}  // namespace

// The list window: a QTableView whose input reaches its clsListView before its own
// handling, as the whole-window hook of the list does.
class ListViewWidget : public QTableView {
public:
    ListViewWidget(clsListView* list, QWidget* parent) : QTableView(parent), m_list(list) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A true result means the list has used the key itself, so the table must not act on it a
        // second time.
        if (!m_list->onKeyPress(event))
            QTableView::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        m_list->onKeyRelease(event);
        QTableView::keyReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The table's double-click handling can call this method itself. The flag keeps that
        // nested press from emitting a second MouseDown and from setting the press state that
        // makes the release count as a click.
        if (!m_list->m_inDoubleClick)
            m_list->onMousePress(event);
        QTableView::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_list->onMouseDoubleClick(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The list returns true while a button pressed on a row is held, which keeps the table
        // from sweeping a selection over the rows the mouse crosses.
        if (!m_list->onMouseMove(event))
            QTableView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The end of a row drag: the table would now reduce a multiple selection to the
        // pressed row, but the dragged rows stay selected.
        const bool dragged = m_list->m_dragging;
        // Ends the drag and clears m_dragging, so the flag has to be read before this call.
        m_list->onMouseRelease(event);
        if (!dragged)
            QTableView::mouseReleaseEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTableView::focusOutEvent(event);
        m_list->onFocusOut(event->reason());
    }
    void paintEvent(QPaintEvent* event) override
    {
        // While blocked the list keeps its last picture, even when its window repaints.
        if (m_list->m_blocked)
            return;
        // Must run before the cells are painted: it fetches the answer that paintCell uses to
        // decide on item notices, and it resets the remembered row.
        m_list->beginPaint(nullptr);
        QTableView::paintEvent(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        // Tooltips are handled completely here. Returning true keeps the event from the view's
        // standard tooltip handling, which would ask the delegate.
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            showLabelTip(help);
            return true;
        }
        return QTableView::viewportEvent(event);
    }

public:
    // Gives the list object access to the table's protected double-click handling, which it runs
    // between its own MouseDown and DblClick signals.
    void callBaseDoubleClick(QMouseEvent* event) { QTableView::mouseDoubleClickEvent(event); }

private:
    // Shows the whole text of a cell that is cut off, when label tips are on.
    void showLabelTip(QHelpEvent* help)
    {
        const QModelIndex index = indexAt(help->pos());
        if (!m_list->showsLabelTips() || !index.isValid()) {
            QToolTip::hideText();
            return;
        }
        // Uses cellText rather than text, so the tip is not cut at kMaxTextLength.
        const QString text = m_list->cellText(index.row(), index.column());
        const QRect cell = visualRect(index);
        QFontMetrics metrics(m_list->font());
        // The padding counts on both sides: a text 95 pixels wide needs 95 + 12 = 107, so a cell
        // of 100 pixels shows the tip and one of 107 does not.
        if (metrics.horizontalAdvance(text) + 2 * kTextPadding > cell.width())
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
        else
            QToolTip::hideText();
    }

    clsListView* m_list;
};

// Paints each cell through the list's custom-draw path.
class ListViewDelegate : public QStyledItemDelegate {
public:
    ListViewDelegate(clsListView* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->paintCell(painter, option, index.row(), index.column());
    }

private:
    clsListView* m_list;
};

clsListView::clsListView(QObject* parent) : QObject(parent), m_font(controlFont(9)) {}

clsListView::~clsListView()
{
    // The container owns the list and is owned by the window it was created in; when
    // this object ends first, it takes both with it.
    if (m_container) {
        // The connections go first, because deleting the container destroys the view and its
        // selection model, and their last signals would otherwise reach an object that is already
        // being destroyed.
        m_view->disconnect(this);
        m_view->selectionModel()->disconnect(this);
        m_container->disconnect(this);
        delete m_container;
    }
    // A list set through setImageList belongs to the caller and is left alone.
    if (m_ownsImages)
        delete m_images;
}

// Builds the container, table, model and signal connections once. Returns false without changing
// anything when there is no parent or the list was already created. Colour, font and extended
// style set beforehand are applied here, while the style argument replaces the stored style.
bool clsListView::Create(QWidget* parent, int style, int left, int top, int width, int height,
                         int imageWidth, int imageHeight, int borderStyle)
{
    if (!parent || m_container)
        return false;
    m_style = style;
    m_container = new QWidget(parent);
    m_container->setGeometry(left, top, width, height);
    // The window may take the list with it before this object ends.
    connect(m_container, &QObject::destroyed, this, [this] {
        // Later calls test these pointers for null, so clearing them turns those calls into no-ops
        // once the window has gone.
        m_view = nullptr;
        m_model = nullptr;
    });
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);

    m_view = new ListViewWidget(this, m_container);
    layout->addWidget(m_view);
    m_model = new ListViewModel(style & kStyleOwnerData, m_view);
    // The receiver of OnData writes into the local string during the emit, so it has to be
    // connected directly. Without a receiver the text stays empty.
    m_model->virtualText = [this](int row, int column) {
        QString text;
        emit OnData(text, row, column);
        return text;
    };
    // The model is set before anything is connected to selectionModel(), because setModel gives
    // the view a new selection model and earlier connections would stay on the old one.
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ListViewDelegate(this, m_view));
    m_view->setFont(m_font);
    m_view->setFrameShape(borderStyle ? QFrame::StyledPanel : QFrame::NoFrame);
    m_view->setFrameShadow(QFrame::Sunken);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setCornerButtonEnabled(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row drags are announced through DragBegin by the list's own mouse handling, so the table's
    // drag support stays off.
    m_view->setDragEnabled(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, MouseMove would be emitted only while a button is held.
    m_view->setMouseTracking(true);
    m_view->setAutoScroll(false);
    // Tab moves the focus on to the next widget instead of walking through the cells.
    m_view->setTabKeyNavigation(false);

    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    m_images = new ImageList(QSize(imageWidth, imageHeight));
    // m_rowHeight has to match the height of the view's rows, since paging, redrawing and
    // visibility are computed from it. An image height of 0 falls back to the default, which also
    // keeps the division in ItemCountPage valid.
    m_rowHeight = imageHeight > 0 ? imageHeight : kDefaultRowHeight;
    rows->setDefaultSectionSize(m_rowHeight);

    QHeaderView* header = m_view->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(0);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { emit ColumnClick(column); });

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &clsListView::onSelectionChanged);
    // Moving the current row changes how both rows look, so the one that loses the focus mark and
    // the one that gains it are both reported. Either can be invalid, for example when there was
    // no current row before.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid())
                    emit ItemChanged(previous.row());
                if (current.isValid())
                    emit ItemChanged(current.row());
            });
    setBackColor(m_backColor);
    applyStyle();
    m_container->show();
    return true;
}

// Carries the stored style bits over to the view. Before Create it does nothing, and Create calls
// it once the view exists.
void clsListView::applyStyle()
{
    if (!m_view)
        return;
    m_view->setSelectionMode((m_style & kStyleSingleSel) ? QAbstractItemView::SingleSelection
                                                        : QAbstractItemView::ExtendedSelection);
    m_view->horizontalHeader()->setVisible(!(m_style & kStyleNoColumnHeader));
    m_view->setShowGrid(m_exStyle & kExGridLines);
}

void clsListView::Move(int left, int top, int width, int height)
{
    if (!m_container)
        return;
    // A width or height of 0 or less keeps the present size in that direction, so a caller can
    // move the list without resizing it.
    m_container->setGeometry(left, top, width > 0 ? width : m_container->width(),
                             height > 0 ? height : m_container->height());
}

void clsListView::SetStyleEx(int bits)
{
    // Bits are only added here; clearing one takes SetLVStyle.
    m_exStyle |= bits;
    applyStyle();
}

void clsListView::SetLVStyle(bool extended, int setBits, int clearBits)
{
    int& style = extended ? m_exStyle : m_style;
    // Clearing comes before setting, so a bit named in both ends up set: style 6 with clearBits 2
    // and setBits 3 gives 4 | 3 = 7.
    style = (style & ~clearBits) | setBits;
    applyStyle();
}

bool clsListView::ColumnAdd(int index, int width, const QString& title, int alignment)
{
    if (!m_model || index < 0)
        return false;
    // An index past the end appends: with 3 columns, index 10 becomes 3. A negative index has
    // already been refused.
    index = std::min(index, ColumnsCount());
    m_model->insertColumn(index, {title, alignment});
    // Keeps m_columnWidths at one entry per model column. The 0 is a placeholder that
    // setColumnWidth below overwrites, and that call needs the entry to exist.
    m_columnWidths.insert(m_columnWidths.begin() + index, 0);
    // The resize mode belongs to a single section, so a new column has to take over the current
    // lock state. The section exists only after the model insert above.
    m_view->horizontalHeader()->setSectionResizeMode(
        index, m_lockColumn ? QHeaderView::Fixed : QHeaderView::Interactive);
    setColumnWidth(index, width);
    return true;
}

int clsListView::ColumnsCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

int clsListView::ColumnWidth(int column) const
{
    if (column < 0 || column >= ColumnsCount())
        return 0;
    if (m_view->isColumnHidden(column))
        return 0;
    // Asks the view, so a width the user has dragged is returned as it is now.
    return m_view->columnWidth(column);
}

void clsListView::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnsCount())
        return;
    width = std::max(0, width);
    m_columnWidths[size_t(column)] = width;
    // A column of width 0 stays in the model (its texts are still asked for and kept)
    // but is not shown.
    m_view->setColumnHidden(column, width == 0);
    // Sized after it is shown: unhiding brings back the earlier width, which the new one then
    // replaces.
    if (width > 0)
        m_view->setColumnWidth(column, width);
}

QHeaderView* clsListView::HeaderhWnd() const
{
    return m_view ? m_view->horizontalHeader() : nullptr;
}

void clsListView::setVisible(bool visible)
{
    m_visible = visible;
    if (m_container)
        m_container->setVisible(visible);
}

void clsListView::SetFocus()
{
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

QTableView* clsListView::hwnd() const
{
    return m_view;
}

// The colour is kept for paintCell, which fills unselected cells with it, and is also set as the
// palette's base colour for the area without cells. Before Create it is only stored.
void clsListView::setBackColor(const QColor& color)
{
    m_backColor = color;
    if (!m_view)
        return;
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, color);
    m_view->setPalette(palette);
    m_view->viewport()->update();
}

// Switches to a list of images owned by the caller, which must outlive its use here. Null or the
// list already in use changes nothing. The former list is deleted only if this object owned it,
// and the row height follows the new images unless their height is 0.
void clsListView::setImageList(ImageList* images)
{
    if (!images || images == m_images)
        return;
    if (m_ownsImages)
        delete m_images;
    m_images = images;
    m_ownsImages = false;
    if (m_images->imageSize().height() > 0 && m_view) {
        m_rowHeight = m_images->imageSize().height();
        m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    }
}

void clsListView::AddBitmap(const QImage& bitmap, const QColor& maskColor)
{
    if (m_images)
        m_images->addBitmap(bitmap, maskColor);
}

// Const so that queries can call it, although it makes the model announce its waiting rows to the
// view.
void clsListView::flush() const
{
    if (m_model)
        m_model->flush();
}

int clsListView::Add(const QString& text, int image)
{
    if (!m_model)
        return -1;
    // True when no rows are waiting, so only the first row of a batch queues a flush: adding 1000
    // rows in one go posts one call, not 1000.
    const bool first = m_model->totalRows() == m_model->rowCount();
    const int row = m_model->appendRow(text, image);
    // Rows are announced to the view once the caller is done adding (or at the next call
    // that needs them), not one by one.
    if (first)
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    return row;
}

void clsListView::AddSub(int column, const QString& text)
{
    // Writes to the last row added, counting rows not yet announced, so it has to follow the Add
    // of its row.
    if (m_model && m_model->totalRows() > 0)
        m_model->setText(m_model->totalRows() - 1, column, text);
}

QString clsListView::text(int row, int column) const
{
    if (!m_model)
        return {};
    return m_model->text(row, column).left(kMaxTextLength);
}

void clsListView::setText(int row, int column, const QString& text)
{
    if (m_model)
        m_model->setText(row, column, text);
}

// The full text, without the cut that text() makes; painting and label tips use this one.
QString clsListView::cellText(int row, int column) const
{
    return m_model ? m_model->text(row, column) : QString();
}

bool clsListView::Remove(int row)
{
    // The playing index is the owner's to move; it stays as it is.
    return m_model && m_model->removeRow(row);
}

void clsListView::Clear()
{
    if (m_model)
        m_model->clear();
}

int clsListView::ListCount() const
{
    // Includes rows the view does not know yet. Code that uses this count as a limit for view rows
    // must flush first.
    return m_model ? m_model->totalRows() : 0;
}

// Repaints the full width of one row. An index out of range is ignored, which lets setPlaying pass
// -1 for no row.
void clsListView::RedrawItem(int row)
{
    flush();
    if (!m_view || row < 0 || row >= ListCount())
        return;
    const int y = m_view->rowViewportPosition(row);
    m_view->viewport()->update(0, y, m_view->viewport()->width(), m_rowHeight);
}

void clsListView::RedrawVisibleItems()
{
    flush();
    if (!m_view)
        return;
    const int top = TopItem();
    // Runs one row past the whole rows of a page to cover a partly shown row at the bottom: 100
    // pixels at a row height of 18 hold 5 whole rows, and the loop redraws 6.
    for (int row = top; row <= std::min(ListCount() - 1, top + ItemCountPage()); ++row)
        RedrawItem(row);
}

// Stops and resumes painting. Calls do not nest: one call with false resumes painting however
// often it was blocked.
void clsListView::Block(bool blocked)
{
    if (!m_view)
        return;
    m_blocked = blocked;
    if (blocked) {
        m_view->setUpdatesEnabled(false);
    } else {
        // Waiting rows are announced while updates are still off, so they appear together in the
        // one repaint that follows.
        flush();
        m_view->setUpdatesEnabled(true);
        m_view->viewport()->update();
    }
}

bool clsListView::Selected(int row) const
{
    flush();
    return m_view && row >= 0 && m_view->selectionModel()->isRowSelected(row, {});
}

// Row -1 stands for all rows. Selecting a single row adds it to the selection and makes it
// current; deselecting leaves the current row where it is.
void clsListView::setSelected(int row, bool selected)
{
    flush();
    if (!m_view || row < -1 || row >= ListCount())
        return;
    QItemSelectionModel* model = m_view->selectionModel();
    if (row == -1) {
        // The selection model signals during the call, so the flag makes onSelectionChanged send a
        // single ItemChanged(-1) instead of one signal per row. It must be cleared again before
        // returning.
        m_allRowsChange = true;
        if (selected && ListCount() > 0 && ColumnsCount() > 0)
            model->select(QItemSelection(m_model->index(0, 0),
                                         m_model->index(ListCount() - 1, ColumnsCount() - 1)),
                          QItemSelectionModel::Select);
        else if (!selected)
            model->clearSelection();
        m_allRowsChange = false;
        return;
    }
    if (selected) {
        model->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        setCurrentRow(row);
    } else {
        model->select(m_model->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

int clsListView::SelCount() const
{
    flush();
    if (!m_view)
        return 0;
    // Count whole rows over the selection ranges, which may cover a row more than once.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    // Sorted by first row, so one pass can skip what earlier spans have covered. Spans 0-4, 2-6
    // and 9-9 count 5, then rows 5-6 for 2 more, then 1, which makes 8.
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int end = -1;
    for (auto [top, bottom] : spans) {
        top = std::max(top, end + 1);
        if (bottom >= top)
            count += bottom - top + 1;
        end = std::max(end, bottom);
    }
    return count;
}

int clsListView::FocusedItem() const
{
    flush();
    if (!m_view)
        return -1;
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Returns the first selected row after the given one, or -1 when there is none. Starting with -1
// and passing each result back in walks the whole selection.
int clsListView::NextSelected(int row) const
{
    flush();
    if (!m_view)
        return -1;
    int next = -1;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        if (range.bottom() <= row)
            continue;
        // Ranges come in no fixed order, so the smallest candidate wins. After row 3 with ranges
        // 8-9 and 2-4, the candidates are 8 and 4, and the result is 4.
        const int candidate = std::max(range.top(), row + 1);
        if (next < 0 || candidate < next)
            next = candidate;
    }
    return next;
}

void clsListView::SelectItem(int row)
{
    flush();
    if (!m_view || row < -1 || row >= ListCount())
        return;
    if (row == -1) {
        setSelected(-1, false);
        return;
    }
    // Adds the row to the selection but leaves the current row alone, unlike setSelected.
    m_view->selectionModel()->select(m_model->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Makes the row the whole selection, moves the current row there and scrolls to it. Click is
// emitted even when the row is out of range, in which case the selection stays as it was.
void clsListView::SelectOnly(int row)
{
    flush();
    if (!m_view)
        return;
    if (row >= 0 && row < ListCount()) {
        m_view->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        setCurrentRow(row);
        EnsureVisible(row);
    }
    emit Click(row, 1);
}

void clsListView::setCurrentRow(int row)
{
    // NoUpdate moves the current row without touching the selection. The view must exist, which
    // callers check. The cell is put in a shown column, since columns of width 0 are hidden.
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, shownColumn()),
                                              QItemSelectionModel::NoUpdate);
}

int clsListView::shownColumn() const
{
    for (int column = 0; column < ColumnsCount(); ++column) {
        if (!m_view->isColumnHidden(column))
            return column;
    }
    return 0;
}

void clsListView::EnsureVisible(int row)
{
    flush();
    if (!m_view || row < 0 || row >= ListCount())
        return;
    // Rows scroll one at a time (the bar's value is the top row).
    QScrollBar* bar = m_view->verticalScrollBar();
    // At least 1, because a viewport lower than one row gives a page of 0, and the lower test
    // would then scroll past the top row itself.
    const int page = std::max(1, ItemCountPage());
    if (row < TopItem())
        bar->setValue(row);
    else if (row > TopItem() + page - 1)
        bar->setValue(row - page + 1);
}

bool clsListView::Checked(int row) const
{
    return m_model && m_model->checked(row);
}

void clsListView::setChecked(int row, bool checked)
{
    if (m_model) {
        m_model->setChecked(row, checked);
        RedrawItem(row);
    }
}

int clsListView::TopItem() const
{
    flush();
    if (!m_view || ListCount() == 0)
        return 0;
    // At the end of the list the view lines the last row up with the bottom edge, which
    // can leave a sliver of a row at the top; the top item is the first whole row.
    int row = m_view->rowAt(0);
    if (row < 0)
        return 0;
    // With row 7 starting at -5, the result is 8. The last row is returned even when it is cut
    // off, as no row follows it.
    if (m_view->rowViewportPosition(row) < 0 && row + 1 < ListCount())
        ++row;
    return row;
}

int clsListView::ItemCountPage() const
{
    // Counts whole rows only: 300 pixels at a row height of 18 give 16.
    return m_view ? m_view->viewport()->height() / m_rowHeight : 0;
}

int clsListView::Bottom() const
{
    return m_view ? m_view->viewport()->height() : 0;
}

bool clsListView::ItemVisible(int row) const
{
    flush();
    if (!m_view || row < 0 || row >= ListCount())
        return false;
    const int top = m_view->viewport()->mapTo(m_container, QPoint(0, m_view->rowViewportPosition(row))).y();
    // Measured against the container rather than the viewport, and a row that overlaps it only in
    // part still counts.
    return top + m_rowHeight > 0 && top < m_container->height();
}

int clsListView::HitTest(int x, int y) const
{
    flush();
    if (!m_view)
        return -1;
    const QWidget* viewport = m_view->viewport();
    // rowAt looks at y alone, so points beside the viewport have to be refused here. Within it,
    // the empty space right of the last column still belongs to the row.
    if (x < 0 || y < 0 || x >= viewport->width() || y >= viewport->height())
        return -1;
    return m_view->rowAt(y);
}

void clsListView::setPlaying(int row)
{
    const int old = m_playing;
    // Stored before the redraws, so that both the old and the new row are painted with the new
    // state.
    m_playing = row;
    RedrawItem(old);
    if (row != old)
        RedrawItem(row);
}

void clsListView::setLockColumn(bool lock)
{
    // Kept even before Create, because ColumnAdd reads it for each new column.
    m_lockColumn = lock;
    if (!m_view)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(column, lock ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void clsListView::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_allRowsChange) {
        emit ItemChanged(-1);
        return;
    }
    for (const QItemSelection* change : {&selected, &deselected}) {
        for (const QItemSelectionRange& range : *change) {
            // A range over the whole list is reported once as -1: with 5 rows, range 0-4 sends one
            // signal while 1-3 sends three. A list of a single row reports row 0 instead.
            if (range.top() == 0 && range.bottom() == ListCount() - 1 && ListCount() > 1) {
                emit ItemChanged(-1);
                continue;
            }
            for (int row = range.top(); row <= range.bottom(); ++row)
                emit ItemChanged(row);
        }
    }
}

// Returns true when the key is dealt with and the table must not see it. While keys are blocked
// they are swallowed before KeyDown is emitted.
bool clsListView::onKeyPress(QKeyEvent* event)
{
    flush();
    if (m_blockKey) {
        event->accept();
        return true;
    }
    emit KeyDown(virtualKeyFromQt(event->key()), shiftStateBits(event->modifiers()));
    // Read after KeyDown, so changes a receiver makes to the rows or the focus are taken into
    // account.
    const int count = ListCount();
    const int focused = FocusedItem();
    switch (event->key()) {
    case Qt::Key_Up:
        // From the first row, Up wraps round to the last, and Down below wraps the other way.
        // SelectOnly also emits Click for the new row; steps in between are left to the table.
        if (focused == 0) {
            SelectOnly(count - 1);
            event->accept();
            return true;
        }
        break;
    case Qt::Key_Down:
        if (focused + 1 == count) {
            SelectOnly(0);
            event->accept();
            return true;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // The table would move along the row; a list moves to its first or last row.
        if (count > 0) {
            const int row = event->key() == Qt::Key_Home ? 0 : count - 1;
            m_view->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
            setCurrentRow(row);
            EnsureVisible(row);
        }
        event->accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focused >= 0)
            emit ItemActivate(focused);
        // Accepted even without a focused row, so the key does not travel on to the parent, where
        // a dialog would press its default button.
        event->accept();
        return true;
    default:
        break;
    }
    return false;
}

void clsListView::onKeyRelease(QKeyEvent* event)
{
    emit KeyUp(virtualKeyFromQt(event->key()), shiftStateBits(event->modifiers()));
}

void clsListView::onMousePress(QMouseEvent* event)
{
    flush();
    const QPoint pos = event->position().toPoint();
    const int button = mouseButtonCode(event->button());
    if (event->button() == Qt::LeftButton)
        m_view->setFocus(Qt::MouseFocusReason);
    // Emitted before the table handles the press, so receivers still see the selection as it was.
    emit MouseDown(button, pos.x(), pos.y(), shiftStateBits(event->modifiers()));
    if (button == 1 || button == 2) {
        // The position, row and button kept here let onMouseMove recognise a drag and
        // onMouseRelease a click. The row is -1 for a press on empty space, which can become a
        // click but not a drag.
        m_pressed = true;
        m_dragging = false;
        m_pressButton = button;
        m_pressPos = pos;
        m_pressRow = HitTest(pos.x(), pos.y());
        m_pressColumn = m_pressRow >= 0 ? m_view->columnAt(pos.x()) : -1;
    }
}

void clsListView::onMouseDoubleClick(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int button = mouseButtonCode(event->button());
    emit MouseDown(button, pos.x(), pos.y(), shiftStateBits(event->modifiers()));
    m_pressed = false;  // the release of a double-click is no click
    m_inDoubleClick = true;
    // Runs the table's handling here instead of in the event override, so that DblClick and
    // ItemActivate follow any selection change it makes.
    m_view->callBaseDoubleClick(event);
    m_inDoubleClick = false;
    if (button == 1 || button == 2) {
        const int row = HitTest(pos.x(), pos.y());
        emit DblClick(row, button);
        if (button == 1 && row >= 0)
            emit ItemActivate(row);
    }
}

bool clsListView::onMouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit MouseMove(pos.x(), pos.y(), shiftStateBits(event->modifiers()));
    if (!m_pressed || m_pressRow < 0)
        return false;
    // A press on a row drags rows; it never sweeps a selection.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        m_captured = true;
        // With the mouse grabbed, moves and the release arrive here even when the pointer has left
        // the list.
        m_view->viewport()->grabMouse();
        emit DragBegin(m_pressRow, m_pressColumn, m_pressButton);
    }
    return true;
}

void clsListView::onMouseRelease(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int button = mouseButtonCode(event->button());
    // A click needs the same button down and up without a drag. It reports the row of the press,
    // not the row under the pointer now, and comes before MouseUp.
    if (m_pressed && !m_dragging && button == m_pressButton)
        emit Click(m_pressRow, button);
    if (button == m_pressButton)
        m_pressed = false;
    if (button == 1 && m_captured) {
        m_captured = false;
        m_dragging = false;
        m_view->viewport()->releaseMouse();
    }
    emit MouseUp(button, pos.x(), pos.y(), shiftStateBits(event->modifiers()));
}

void clsListView::onFocusOut(Qt::FocusReason reason)
{
    // A popup menu opened over the list leaves it the focus it had.
    if (reason != Qt::PopupFocusReason)
        emit LostFocus();
}

void clsListView::beginPaint(QPainter* painter)
{
    ListDrawRecord record;
    record.stage = ListDrawRecord::kPrePaint;
    record.painter = painter;
    record.font = m_font;
    // Reset before the emit, so without a receiver the cells are drawn in the default way and no
    // item notices are sent.
    m_drawAnswer = ListDrawRecord::kDoDefault;
    emit CustomDraw(record, m_drawAnswer);
    // Makes the first cell announce its row again, even if it is the row that was painted last.
    m_itemRow = -1;
}

// Paints one cell. The first cell of a row sends the item notice, and its record and answer are
// reused for the following cells, which relies on the cells of a row arriving together.
void clsListView::paintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int column)
{
    const bool wantItems = m_drawAnswer & ListDrawRecord::kNotifyItemDraw;
    if (row != m_itemRow) {
        m_itemRow = row;
        m_itemRecord = ListDrawRecord();
        m_itemRecord.stage = ListDrawRecord::kItemPrePaint;
        m_itemRecord.row = row;
        m_itemRecord.column = 0;
        if (option.state & QStyle::State_Selected)
            m_itemRecord.state |= ListDrawRecord::kSelected;
        if (m_view->selectionModel()->currentIndex().row() == row)
            m_itemRecord.state |= ListDrawRecord::kFocused;
        m_itemRecord.painter = painter;
        m_itemRecord.font = m_font;
        m_itemAnswer = ListDrawRecord::kDoDefault;
        if (wantItems)
            emit CustomDraw(m_itemRecord, m_itemAnswer);
    }
    // Works on a copy, so colours set for the row reach each cell while changes made for one cell
    // do not spill into the next.
    ListDrawRecord record = m_itemRecord;
    int answer = m_itemAnswer;
    if (wantItems && (m_itemAnswer & ListDrawRecord::kNotifySubItemDraw)) {
        record.stage = ListDrawRecord::kSubItemPrePaint;
        record.column = column;
        record.painter = painter;
        // The cell's answer starts afresh, so a font chosen in the item notice is used only if the
        // cell's answer also has kNewFont.
        answer = ListDrawRecord::kDoDefault;
        emit CustomDraw(record, answer);
    }

    const QRect rect = option.rect;
    const bool selected = record.state & ListDrawRecord::kSelected;
    const QPalette& palette = m_view->palette();
    QColor back = record.textBackColor;
    // An invalid colour means the receiver set none, so the selection or list colour applies.
    if (!back.isValid())
        back = selected ? palette.color(QPalette::Highlight) : m_backColor;
    QColor fore = record.textColor;
    if (!fore.isValid())
        fore = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);

    painter->save();
    painter->fillRect(rect, back);
    QRect textRect = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
    if (column == 0 && m_images) {
        const QPixmap picture = m_images->image(m_model->image(row));
        if (!picture.isNull()) {
            painter->drawPixmap(textRect.left(), rect.top() + (rect.height() - picture.height()) / 2, picture);
            // Moves only the left edge: in a cell starting at x 0, a picture 16 wide is drawn at 6
            // and the text begins at 6 + 16 + 2 = 24.
            textRect.setLeft(textRect.left() + picture.width() + 2);
        }
    }
    const QString text = cellText(row, column);
    if (!text.isEmpty()) {
        const QFont font = (answer & ListDrawRecord::kNewFont) ? record.font : m_font;
        painter->setFont(font);
        painter->setPen(fore);
        // Shortened with the font just chosen, because drawText would cut the text off without an
        // ellipsis.
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, int(m_model->alignment(column) | Qt::AlignVCenter) | Qt::TextSingleLine,
                          shown);
    }
    if (record.state & ListDrawRecord::kFocused && m_view->hasFocus()) {
        painter->setPen(QPen(fore, 1, Qt::DotLine));
        // Only the top and bottom edges are drawn, so the lines of neighbouring cells join into
        // one mark along the row.
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    painter->restore();
}

}  // namespace sonelle
