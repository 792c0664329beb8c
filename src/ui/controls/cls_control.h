#pragma once

#include "ui/controls/gx_subclass.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QListWidget;
class QWidget;

namespace sonelle {

// One standard control filling its host box: check box, button, label, edit box, combo
// box or list box, by the kind given to Create. Values set from code raise no event.
// Events: Click (a click on a button, check box, radio button or label; every focus and
// text change of an edit box; a selection change of a list or combo box), DblClick (a
// double click on a list entry), DropDown (a combo box opens its list), Change (the user
// edits the field of an editable combo box). UI thread only.
class clsControl : public QObject, private GXISubclass {
    Q_OBJECT
public:
    enum Kind {
        kCheckBox = 1,
        kButton = 2,
        kRadioButton = 3,
        kLabel = 4,
        kEdit = 5,
        kComboEdit = 6,
        kComboList = 7,
        kComboSimple = 8,
        kListSingle = 9,
        kListExtended = 10,
        kListMultiple = 11,
        kRichEdit = 12,
        kListSorted = 13,
    };
    // Border choices: 0 none, 1 raised edge with a thin frame, 2 static edge, 3 sunken
    // edge, 4 all of them.
    static constexpr int kMaxBorder = 4;

    explicit clsControl(QObject* parent = nullptr);
    ~clsControl() override;

    void setTargetPictureBox(QWidget* host) { m_host = host; }
    QWidget* TargetPictureBox() const { return m_host; }
    // Read by Create.
    void setBorderStyle(int border) { m_border = border; }
    int BorderStyle() const { return m_border; }
    // The border the control gets: combo boxes know only none and the static edge.
    int effectiveBorder() const;
    void setMultilin(bool multiline) { m_multiline = multiline; }
    bool Multilin() const { return m_multiline; }
    void setFontRightLeading(bool rightToLeft) { m_rightToLeft = rightToLeft; }
    bool FontRightLeading() const { return m_rightToLeft; }

    bool Create(int kind);
    int kind() const { return m_kind; }
    QWidget* hwnd() const { return m_widget; }

    QString text() const;
    void setText(const QString& text);
    bool Checked() const;
    void setChecked(bool checked);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    QColor BackColor() const;
    void setBackColor(const QColor& color);
    QColor ForeColor() const;
    void setForeColor(const QColor& color);

    // List kinds (combo and list boxes).
    int AddItem(const QString& text, int position = -1, qint64 itemData = 0);
    bool RemoveItem(int index);
    void Clear();
    int ListCount() const;
    int ListIndex() const;
    void setListIndex(int index);
    QString List(int index) const;
    qint64 ItemData(int index) const;
    void setItemData(int index, qint64 data);
    int NewIndex() const { return m_newIndex; }

signals:
    void Click();
    void DblClick();
    void DropDown();
    void Change();

private:
    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd, QEvent::Type uMsg,
                 QEvent* event, int& lParamUser) override;
    bool isCombo() const { return m_kind >= kComboEdit && m_kind <= kComboSimple; }
    bool isList() const
    {
        return (m_kind >= kListSingle && m_kind <= kListMultiple) || m_kind == kListSorted;
    }
    bool isEdit() const { return m_kind == kEdit || m_kind == kRichEdit; }
    QWidget* makeWidget();
    void applyBorder();
    void userChange(void (clsControl::*event)());

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_widget;
    QComboBox* m_combo = nullptr;
    QListWidget* m_list = nullptr;
    GXMSubclass m_hook;
    int m_kind = 0;
    int m_border = 0;
    bool m_multiline = false;
    bool m_rightToLeft = false;
    bool m_enabled = true;
    int m_newIndex = -1;
    bool m_quiet = false;  // set while code changes the control
};

}  // namespace sonelle
