#pragma once

#include "ui/controls/gx_subclass.h"

#include <QObject>
#include <QPointer>

#include <QSlider>
class QWidget;

namespace sonelle {

// A slider filling its host box. The range is 0 .. 100 until `Min` or `Max` is set;
// a vertical slider has its minimum at the top. Values set from code raise no event;
// every move by the user raises HScroll or VScroll (by orientation), continuously while
// the thumb is dragged, and once more when the move ends. UI thread only.
class clsTrackBar : public QObject, private GXISubclass {
    Q_OBJECT
public:
    explicit clsTrackBar(QObject* parent = nullptr);
    ~clsTrackBar() override;

    void setTargetPictureBox(QWidget* host) { m_host = host; }
    QWidget* TargetPictureBox() const { return m_host; }
    // false horizontal, true vertical; read by Create.
    void setOrientation(bool vertical) { m_vertical = vertical; }
    bool Orientation() const { return m_vertical; }
    bool Create();
    QSlider* hwnd() const { return m_slider; }

    int Min() const { return m_min; }
    void setMin(int value);
    int Max() const { return m_max; }
    void setMax(int value);
    // The thumb position; 0 without a slider. Setting it clamps to the range.
    int Value() const;
    void setValue(int value);
    // The step of a click beside the thumb and of Page Up/Down; 0 or less: a fifth of
    // the range.
    int PageSize() const { return m_pageSize; }
    void setPageSize(int size);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Applies both ends at once, leaving the stored Min and Max as they are.
    void SetRange(int min, int max);

signals:
    void HScroll();
    void VScroll();
    void RightClick();

private:
    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd, QEvent::Type uMsg,
                 QEvent* event, int& lParamUser) override;
    void applyRange(int min, int max);
    void scrolled();

    QPointer<QWidget> m_host;
    QPointer<QSlider> m_slider;
    GXMSubclass m_hook;
    bool m_vertical = false;
    int m_min = 0;
    int m_max = 0;
    int m_pageSize = 0;
    bool m_enabled = true;
    bool m_quiet = false;  // set while code moves the thumb
};

}  // namespace sonelle
