#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QHeaderView;
class QItemSelection;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QStyleOptionViewItem;
class QTableView;
class QWidget;

namespace sonelle {

class ImageList;
class ListViewModel;
class ListViewWidget;

// What the owner of a list may change while the list draws itself (the `CustomDraw`
// event). The stages come in this order: once for the whole list, then for each row
// painted, then for each cell of that row; the item and cell stages come only when the
// answer of the stage before asked for them.
struct ListDrawRecord {
    static constexpr int kPrePaint = 0x1;
    static constexpr int kItemPrePaint = 0x10001;
    static constexpr int kSubItemPrePaint = 0x30001;
    // State bits of the row.
    static constexpr unsigned kSelected = 0x1;
    static constexpr unsigned kFocused = 0x10;
    // Answers.
    static constexpr int kDoDefault = 0x0;
    static constexpr int kNewFont = 0x2;
    static constexpr int kNotifyItemDraw = 0x20;
    static constexpr int kNotifySubItemDraw = 0x20;  // the same bit, answered at the item stage

    int stage = kPrePaint;
    int row = -1;
    int column = -1;
    unsigned state = 0;
    QPainter* painter = nullptr;  // the surface; the owner may draw on it
    QFont font;                   // used for the cell when the answer holds kNewFont
    QColor textColor;             // invalid: the list's text colour
    QColor textBackColor;         // invalid: the list's background (or the selection's)
};

// A multi-column list in report mode: a QTableView in a container widget, over a model
// that is either stored (texts kept per cell) or virtual (only a row count; the owner
// fills each painted cell through `OnData`). Rows are fixed-height; columns of width 0
// exist but are not shown.
//
// Values set from code raise no event, except where stated (`SelectOnly` raises Click as
// a left click would; selection changes raise ItemChanged whoever makes them, once with
// row -1 for a change of every row).
//
// Order of the events of a click on a row: MouseDown (the selection is still the old
// one), ItemChanged for each row whose state changed, then on release Click (row or -1,
// button) and MouseUp. A press that moves by the drag distance raises DragBegin instead
// of Click. A double click adds MouseDown, DblClick, ItemActivate (left button, on a row)
// and MouseUp. Keys: KeyDown before the list moves (not at all while BlockKey is set),
// KeyUp always. Painting: CustomDraw for the whole list, then per painted row and cell,
// and OnData for each painted cell of a virtual list, in the same pass. Mouse positions
// are in the list's client (viewport) pixels. UI thread only.
class clsListView : public QObject {
    Q_OBJECT
public:
    // Window styles (Create, SetLVStyle).
    static constexpr int kStyleReport = 0x1;
    static constexpr int kStyleSingleSel = 0x4;
    static constexpr int kStyleShowSelAlways = 0x8;
    static constexpr int kStyleOwnerData = 0x1000;  // virtual list
    static constexpr int kStyleNoColumnHeader = 0x4000;
    // Extended styles (SetStyleEx, SetLVStyle).
    static constexpr int kExGridLines = 0x1;
    static constexpr int kExFullRowSelect = 0x20;
    static constexpr int kExLabelTip = 0x4000;
    // Row height used when the image list has none.
    static constexpr int kDefaultRowHeight = 22;

    explicit clsListView(QObject* parent = nullptr);
    ~clsListView() override;

    // Creation and layout. Positions are pixels in the parent window.
    bool Create(QWidget* parent, int style, int left, int top, int width, int height,
                int imageWidth = 0, int imageHeight = kDefaultRowHeight, int borderStyle = 1);
    void Move(int left, int top, int width = 0, int height = 0);
    void SetStyleEx(int bits);
    void SetLVStyle(bool extended, int setBits, int clearBits);
    bool ColumnAdd(int index, int width, const QString& title = {}, int alignment = 0);
    int ColumnsCount() const;
    int ColumnWidth(int column) const;
    void setColumnWidth(int column, int width);
    QHeaderView* HeaderhWnd() const;
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    void SetFocus();
    QTableView* hwnd() const;
    QWidget* container() const { return m_container; }
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color);
    ImageList* imageList() const { return m_images; }
    void setImageList(ImageList* images);
    void AddBitmap(const QImage& bitmap, const QColor& maskColor);
    QFont font() const { return m_font; }

    // Rows.
    int Add(const QString& text, int image = -1);
    void AddSub(int column, const QString& text);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    bool Remove(int row);
    void Clear();
    int ListCount() const;
    void RedrawItem(int row);
    void RedrawVisibleItems();
    void Block(bool blocked);

    // Selection and focus.
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    void SetSelectList(bool selected) { setSelected(-1, selected); }
    int SelCount() const;
    int FocusedItem() const;
    int NextSelected(int row) const;
    void SelectItem(int row);
    void SelectOnly(int row);
    void EnsureVisible(int row);
    bool Checked(int row) const;
    void setChecked(int row, bool checked);

    // Geometry.
    int TopItem() const;
    int ItemCountPage() const;
    int BottomItem() const { return TopItem() + ItemCountPage() - 1; }
    int Bottom() const;
    bool ItemVisible(int row) const;
    int HitTest(int x, int y) const;
    int rowHeight() const { return m_rowHeight; }

    // State.
    int playing() const { return m_playing; }
    void setPlaying(int row);
    bool BlockKey() const { return m_blockKey; }
    void setBlockKey(bool block) { m_blockKey = block; }
    bool LockColumn() const { return m_lockColumn; }
    void setLockColumn(bool lock);

signals:
    void Click(int row, int button);
    void DblClick(int row, int button);
    void ColumnClick(int column);
    void ItemChanged(int row);
    void ItemActivate(int row);
    void GetInfoTip(int row, QString& text);
    void DragBegin(int row, int column, int button);
    void OnData(QString& text, int row, int column);
    void MouseDown(int button, int x, int y, int shift);
    void MouseMove(int x, int y, int shift);
    void MouseUp(int button, int x, int y, int shift);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void CustomDraw(sonelle::ListDrawRecord& record, int& result);
    void LostFocus();

private:
    friend class ListViewWidget;
    friend class ListViewDelegate;

    // Called by the view widget, before (or instead of) its own handling.
    bool onKeyPress(QKeyEvent* event);  // true: swallowed
    void onKeyRelease(QKeyEvent* event);
    void onMousePress(QMouseEvent* event);
    void onMouseDoubleClick(QMouseEvent* event);
    bool onMouseMove(QMouseEvent* event);  // true: swallowed
    void onMouseRelease(QMouseEvent* event);
    void onFocusOut(Qt::FocusReason reason);
    void beginPaint(QPainter* painter);
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int column);
    QString cellText(int row, int column) const;
    bool showsLabelTips() const { return m_exStyle & kExLabelTip; }

    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void applyStyle();
    int shownColumn() const;
    void setCurrentRow(int row);
    void flush() const;

    QPointer<QWidget> m_container;
    ListViewWidget* m_view = nullptr;
    ListViewModel* m_model = nullptr;
    ImageList* m_images = nullptr;
    bool m_ownsImages = true;
    QFont m_font;
    QColor m_backColor = Qt::white;
    int m_style = 0;
    int m_exStyle = 0;
    int m_rowHeight = kDefaultRowHeight;
    std::vector<int> m_columnWidths;  // the width asked for, also of hidden columns
    int m_playing = 0;
    bool m_blockKey = false;
    bool m_lockColumn = false;
    bool m_visible = true;
    bool m_blocked = false;  // Block(true): no painting at all
    bool m_allRowsChange = false;  // an all-rows selection change raises ItemChanged(-1) once

    // Mouse tracking between press and release.
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_captured = false;
    bool m_inDoubleClick = false;
    int m_pressRow = -1;
    int m_pressColumn = -1;
    int m_pressButton = 0;
    QPoint m_pressPos;

    // The paint pass under way.
    int m_drawAnswer = 0;
    int m_itemRow = -1;
    int m_itemAnswer = 0;
    ListDrawRecord m_itemRecord;
};

}  // namespace sonelle
