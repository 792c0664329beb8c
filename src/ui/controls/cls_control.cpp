/*
 * Wraps one Qt widget, chosen by a kind number, in a host widget and gives all kinds the same
 * interface for text, check state, colours and list items. Create() needs the host and builds the
 * widget once; before that, the getters for its contents return empty, false, 0 or -1. User
 * actions arrive as Qt signals or as hooked events in WndProc() and leave as this class's own
 * signals. Setters that would trigger Qt's change signals raise m_quiet meanwhile, so userChange()
 * reports only what the user did.
 */
#include "ui/controls/cls_control.h"

#include "ui/controls/control_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <functional>

namespace sonelle {

namespace {

// A combo box that says when its list is about to open.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    void showPopup() override
    {
        // The callback runs before the list is shown, so a handler can still fill or change the
        // items that are about to appear.
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

// The frame of a QFrame for a border choice.
void frameFor(QFrame* frame, int border)
{
    switch (border) {
    case 0:
        frame->setFrameStyle(QFrame::NoFrame);
        break;
    case 1:
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        frame->setLineWidth(2);
        break;
    case 2:
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        frame->setLineWidth(1);
        break;
    case 3:
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(2);
        break;
    // Anything outside 0 to 3 gets the heaviest frame; effectiveBorder() has already limited the
    // range.
    default:
        frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        frame->setLineWidth(3);
        break;
    }
}

}  // namespace

clsControl::clsControl(QObject* parent) : QObject(parent) {}

clsControl::~clsControl()
{
    // The hook ends first, so that deleting the widget does not lead back into WndProc() of an
    // object being destroyed.
    m_hook.Terminate();
    // If the window has already destroyed the widget, the pointer is null and the delete does
    // nothing. Otherwise the destroyed handler from Create() runs now, while the members it clears
    // still exist.
    delete m_widget.data();
}

int clsControl::effectiveBorder() const
{
    // These two kinds know one framed look, so 1, 3 and 4 all become 2 and only 0 stays frameless.
    if ((m_kind == kComboEdit || m_kind == kComboList) && (m_border == 1 || m_border == 3 || m_border == 4))
        return 2;
    return std::clamp(m_border, 0, kMaxBorder);
}

void clsControl::userChange(void (clsControl::*event)())
{
    // The test works because Qt delivers these signals directly, while the setter that raised
    // m_quiet is still running.
    if (!m_quiet)
        emit(this->*event)();
}

QWidget* clsControl::makeWidget()
{
    switch (m_kind) {
    // Check boxes and radio buttons report a change of their state, not a click: an
    // assistive technology toggles them without one.
    case kCheckBox: {
        auto* box = new QCheckBox(m_host);
        connect(box, &QCheckBox::toggled, this, [this] { userChange(&clsControl::Click); });
        return box;
    }
    case kButton: {
        auto* button = plainPushButton(QString(), m_host);
        connect(button, &QPushButton::clicked, this, [this] { userChange(&clsControl::Click); });
        return button;
    }
    case kRadioButton: {
        auto* radio = new QRadioButton(m_host);
        // Qt would otherwise uncheck other radio buttons of the same parent by itself. With this
        // off, pressing a checked button unchecks it, and that is reported as a Click too.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::toggled, this, [this] { userChange(&clsControl::Click); });
        return radio;
    }
    case kLabel: {
        auto* label = new QLabel(m_host);
        label->setWordWrap(false);
        // By default a label guesses the format and would render text that looks like HTML as
        // markup.
        label->setTextFormat(Qt::PlainText);
        return label;  // clicks come through the hook
    }
    case kEdit:
    case kRichEdit:
        // Without m_multiline both edit kinds become a QLineEdit, so the flag has to be set before
        // Create().
        if (m_multiline) {
            QAbstractScrollArea* edit = nullptr;
            if (m_kind == kRichEdit) {
                auto* rich = new QTextEdit(m_host);
                // Unlike textEdited on a line edit, textChanged also fires for changes made by
                // code; setText() relies on m_quiet to hold it back.
                connect(rich, &QTextEdit::textChanged, this, [this] { userChange(&clsControl::Click); });
                edit = rich;
            } else {
                auto* plain = new QPlainTextEdit(m_host);
                connect(plain, &QPlainTextEdit::textChanged, this, [this] { userChange(&clsControl::Click); });
                edit = plain;
            }
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            return edit;
        } else {
            auto* line = new QLineEdit(m_host);
            connect(line, &QLineEdit::textEdited, this, [this] { userChange(&clsControl::Click); });
            return line;
        }
    case kComboEdit:
    case kComboList:
    case kComboSimple: {
        auto* combo = new DropDownComboBox(m_host);
        combo->setEditable(m_kind != kComboList);
        // Otherwise pressing Enter would add the typed text to the list and change its count.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->onDropDown = [this] { emit DropDown(); };
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { userChange(&clsControl::Click); });
        // Only an editable combo box has a line edit; for kComboList this is null. Typing raises
        // Change, choosing an entry raises Click.
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { userChange(&clsControl::Change); });
        m_combo = combo;
        return combo;
    }
    // Every remaining kind is a list; Create() has already refused numbers outside the known
    // range.
    default: {
        auto* list = new QListWidget(m_host);
        list->setUniformItemSizes(true);
        list->setSelectionMode(m_kind == kListExtended   ? QAbstractItemView::ExtendedSelection
                               : m_kind == kListMultiple ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
        list->setSortingEnabled(m_kind == kListSorted);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        connect(list, &QListWidget::currentRowChanged, this, [this] { userChange(&clsControl::Click); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { userChange(&clsControl::DblClick); });
        m_list = list;
        return list;
    }
    }
}

bool clsControl::Create(int kind)
{
    // A second call fails and leaves the existing widget alone. The range test expects the kinds
    // to be numbered without gaps from kCheckBox to kListSorted.
    if (!m_host || m_widget || kind < kCheckBox || kind > kListSorted)
        return false;
    m_kind = kind;
    m_widget = makeWidget();
    // The window may take the control with it before this object ends.
    connect(m_widget, &QObject::destroyed, this, [this] {
        // The item methods choose their target by these two raw pointers, so clearing them makes a
        // destroyed list count as empty instead of being used.
        m_combo = nullptr;
        m_list = nullptr;
    });
    m_widget->setFont(controlFont(9));
    if (m_rightToLeft)
        m_widget->setLayoutDirection(Qt::RightToLeft);
    applyBorder();
    fitToHost(m_widget, m_host);
    m_hook.Subclass(m_host, this);
    // Handled after the host itself, so that fitToHost() sees the new size.
    m_hook.AddMessage(m_host, QEvent::Resize, GXMSubclass::kAfter);
    // A label has no click signal, so its mouse releases are hooked; edits are hooked for focus
    // changes instead.
    if (m_kind == kLabel) {
        m_hook.Subclass(m_widget, this);
        m_hook.AddMessage(m_widget, QEvent::MouseButtonRelease, GXMSubclass::kBefore);
    } else if (isEdit()) {
        m_hook.Subclass(m_widget, this);
        m_hook.AddMessage(m_widget, QEvent::FocusIn, GXMSubclass::kAfter);
        m_hook.AddMessage(m_widget, QEvent::FocusOut, GXMSubclass::kAfter);
    }
    // setEnabled() may have been called before there was a widget; the remembered state is applied
    // now.
    m_widget->setEnabled(m_enabled);
    // A child added to a host that is already visible stays hidden until it is shown explicitly.
    m_widget->show();
    return true;
}

void clsControl::applyBorder()
{
    const int border = effectiveBorder();
    // Labels, lists and multi-line edits are QFrames and take the full style. Line edits and combo
    // boxes only know a frame or none, and buttons match no branch, so a border has no effect on
    // them.
    if (auto* frame = qobject_cast<QFrame*>(m_widget.data()))
        frameFor(frame, border);
    else if (auto* line = qobject_cast<QLineEdit*>(m_widget.data()))
        line->setFrame(border != 0);
    else if (m_combo)
        m_combo->setFrame(border != 0);
}

void clsControl::WndProc(bool, bool&, int&, QObject* hWnd, QEvent::Type uMsg, QEvent* event, int&)
{
    switch (uMsg) {
    case QEvent::Resize:
        fitToHost(m_widget, m_host);
        break;
    case QEvent::MouseButtonRelease:
        // Only a left release inside the label counts, so dragging off before letting go cancels
        // the click.
        if (hWnd == m_widget && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            m_widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            emit Click();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // An edit reports gaining and losing the focus as Click as well, whatever m_quiet says.
        emit Click();
        break;
    default:
        break;
    }
}

QString clsControl::text() const
{
    if (!m_widget)
        return {};
    // QAbstractButton covers check boxes, push buttons and radio buttons in one test.
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
        return label->text();
    if (auto* line = qobject_cast<QLineEdit*>(m_widget.data()))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(m_widget.data()))
        return rich->toPlainText();
    if (m_kind == kComboEdit && m_combo)
        return m_combo->currentText();
    return {};
}

void clsControl::setText(const QString& text)
{
    if (!m_widget)
        return;
    // No return may be added between raising and lowering the flag, or later user actions would go
    // unreported.
    m_quiet = true;
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
        label->setText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(m_widget.data()))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(m_widget.data()))
        rich->setPlainText(text);
    else if (m_kind == kComboEdit && m_combo)
        m_combo->setEditText(text);
    m_quiet = false;
}

bool clsControl::Checked() const
{
    auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
    // A plain push button is not checkable and so always reads as unchecked; setChecked() ignores
    // it for the same reason.
    return button && button->isCheckable() && button->isChecked();
}

void clsControl::setChecked(bool checked)
{
    auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
    if (!button || !button->isCheckable())
        return;
    m_quiet = true;
    button->setChecked(checked);
    m_quiet = false;
}

void clsControl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
}

bool clsControl::Visible() const
{
    // isHidden() reflects the host's own setting, whereas isVisible() would also be false while a
    // parent window is hidden.
    return m_host && !m_host->isHidden();
}

void clsControl::setVisible(bool visible)
{
    if (m_host)
        m_host->setVisible(visible);
}

QColor clsControl::BackColor() const
{
    return m_host ? m_host->palette().color(QPalette::Window) : QColor();
}

void clsControl::setBackColor(const QColor& color)
{
    if (!m_host)
        return;
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::Window, color);
    m_host->setPalette(palette);
    // A plain widget does not paint its palette's window colour unless this is on.
    m_host->setAutoFillBackground(true);
    m_host->update();
}

QColor clsControl::ForeColor() const
{
    return m_host ? m_host->palette().color(QPalette::WindowText) : QColor();
}

void clsControl::setForeColor(const QColor& color)
{
    if (!m_host)
        return;
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::WindowText, color);
    // Push buttons draw their caption in ButtonText, other text uses WindowText; ForeColor() reads
    // the latter back.
    palette.setColor(QPalette::ButtonText, color);
    m_host->setPalette(palette);
    m_host->update();
}

int clsControl::AddItem(const QString& text, int position, qint64 itemData)
{
    // With three items, -1 and 3 both append and 4 is refused. The result is the item's index, or
    // -1 on failure.
    if (position < -1 || position > ListCount() || (!m_combo && !m_list))
        return -1;
    m_quiet = true;
    int index = position < 0 ? ListCount() : position;
    if (m_combo) {
        // Data of 0 is not stored, since ItemData() reads a missing value as 0 anyway. Inserting
        // into an empty combo box can also change its current index, which m_quiet keeps silent.
        m_combo->insertItem(index, text);
        if (itemData != 0)
            m_combo->setItemData(index, itemData);
    } else {
        auto* item = new QListWidgetItem(text);
        if (itemData != 0)
            item->setData(Qt::UserRole, itemData);
        m_list->insertItem(index, item);
        // Adding "b" at position 2 to a sorted "a", "c" gives index 1, so the row is read back
        // after the insertion.
        index = m_list->row(item);  // a sorted list puts it in its place
    }
    m_quiet = false;
    m_newIndex = index;
    return index;
}

bool clsControl::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount())
        return false;
    m_quiet = true;
    // takeItem() only detaches the item and passes ownership to the caller, hence the delete.
    if (m_combo)
        m_combo->removeItem(index);
    else
        delete m_list->takeItem(index);
    m_quiet = false;
    return true;
}

void clsControl::Clear()
{
    m_quiet = true;
    if (m_combo)
        m_combo->clear();
    else if (m_list)
        m_list->clear();
    m_quiet = false;
}

int clsControl::ListCount() const
{
    return m_combo ? m_combo->count() : m_list ? m_list->count() : 0;
}

int clsControl::ListIndex() const
{
    return m_combo ? m_combo->currentIndex() : m_list ? m_list->currentRow() : -1;
}

void clsControl::setListIndex(int index)
{
    // -1 is allowed and clears the current item; other indexes outside the list are ignored.
    if (index < -1 || index >= ListCount())
        return;
    m_quiet = true;
    if (m_combo)
        m_combo->setCurrentIndex(index);
    else if (m_list)
        m_list->setCurrentRow(index);
    m_quiet = false;
}

QString clsControl::List(int index) const
{
    if (index < 0 || index >= ListCount())
        return {};
    // ListCount() is 0 when neither pointer is set, so after the range test m_list is valid
    // whenever m_combo is null.
    return m_combo ? m_combo->itemText(index) : m_list->item(index)->text();
}

qint64 clsControl::ItemData(int index) const
{
    if (index < 0 || index >= ListCount())
        return 0;
    // An item without stored data yields an invalid variant, which converts to 0.
    return (m_combo ? m_combo->itemData(index) : m_list->item(index)->data(Qt::UserRole)).toLongLong();
}

void clsControl::setItemData(int index, qint64 data)
{
    if (index < 0 || index >= ListCount())
        return;
    if (m_combo)
        m_combo->setItemData(index, data);
    else
        m_list->item(index)->setData(Qt::UserRole, data);
}

}  // namespace sonelle
