#include "ui/controls/cls_track_bar.h"

#include "ui/controls/control_support.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStylePainter>

#include <algorithm>

namespace sonelle {

namespace {
constexpr int kDefaultMax = 100;

// A vertical slider with its minimum at the top whose groove fills from the bottom up
// to the thumb: on the equalizer's sliders up means more, and the fill shows how much.
// Only the painting is mirrored (value and direction both, so the thumb stays where it
// is); the mouse and the keys work on the slider as it is.
class BottomFilledSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        option.upsideDown = !option.upsideDown;
        option.sliderPosition = option.minimum + option.maximum - option.sliderPosition;
        option.sliderValue = option.minimum + option.maximum - option.sliderValue;
        painter.drawComplexControl(QStyle::CC_Slider, option);
    }
};

bool isMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
}  // namespace

clsTrackBar::clsTrackBar(QObject* parent) : QObject(parent) {}

clsTrackBar::~clsTrackBar()
{
    m_hook.Terminate();
    delete m_slider.data();
}

bool clsTrackBar::Create()
{
    if (!m_host || m_slider)
        return false;
    m_slider = m_vertical ? new BottomFilledSlider(Qt::Vertical, m_host) : new QSlider(Qt::Horizontal, m_host);
    m_slider->setTickPosition(QSlider::NoTicks);
    if (m_vertical) {
        // Minimum at the top; Up moves the thumb up, towards the minimum.
        m_slider->setInvertedAppearance(true);
        m_slider->setInvertedControls(true);
    }
    m_slider->setRange(0, kDefaultMax);
    m_slider->setPageStep(kDefaultMax / 5);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    fitToHost(m_slider, m_host);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        if (!m_quiet)
            scrolled();
    });
    m_hook.Subclass(m_host, this);
    m_hook.AddMessage(m_host, QEvent::MouseButtonPress, GXMSubclass::kBefore);
    m_hook.AddMessage(m_host, QEvent::Resize, GXMSubclass::kAfter);
    m_hook.Subclass(m_slider, this);
    m_hook.AddMessage(m_slider, QEvent::MouseButtonPress, GXMSubclass::kBefore);
    m_hook.AddMessage(m_slider, QEvent::MouseButtonRelease, GXMSubclass::kAfter);
    m_hook.AddMessage(m_slider, QEvent::KeyRelease, GXMSubclass::kAfter);
    m_slider->setEnabled(m_enabled);
    m_slider->show();
    return true;
}

void clsTrackBar::WndProc(bool bBefore, bool& bHandled, int&, QObject* hWnd, QEvent::Type uMsg, QEvent* event,
                          int&)
{
    switch (uMsg) {
    case QEvent::MouseButtonPress:
        if (bBefore && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The slider has no use for the right button; answered here, the press does
            // not travel on to the host and report itself twice.
            bHandled = true;
            event->accept();
            emit RightClick();
        }
        break;
    case QEvent::Resize:
        fitToHost(m_slider, m_host);
        break;
    case QEvent::MouseButtonRelease:
        // The end of a drag or of a click beside the thumb.
        if (hWnd == m_slider && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            scrolled();
        break;
    case QEvent::KeyRelease:
        if (isMoveKey(static_cast<QKeyEvent*>(event)->key()) && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            scrolled();
        break;
    default:
        break;
    }
}

void clsTrackBar::scrolled()
{
    if (m_vertical)
        emit VScroll();
    else
        emit HScroll();
}

void clsTrackBar::setMin(int value)
{
    if (value == m_min)
        return;
    m_min = value;
    if (m_min > m_max)
        m_max = m_min + 1;
    applyRange(m_min, m_max);
}

void clsTrackBar::setMax(int value)
{
    if (value == m_max)
        return;
    m_max = value;
    if (m_max < m_min)
        m_min = m_max - 1;
    applyRange(m_min, m_max);
}

void clsTrackBar::SetRange(int min, int max)
{
    applyRange(min, max);
}

void clsTrackBar::applyRange(int min, int max)
{
    if (!m_slider)
        return;
    m_quiet = true;
    m_slider->setRange(min, max);
    m_quiet = false;
    setPageSize(m_pageSize);
}

int clsTrackBar::Value() const
{
    return m_slider ? m_slider->value() : 0;
}

void clsTrackBar::setValue(int value)
{
    if (!m_slider)
        return;
    m_quiet = true;
    m_slider->setValue(std::clamp(value, m_slider->minimum(), m_slider->maximum()));
    m_quiet = false;
    m_slider->update();
}

void clsTrackBar::setPageSize(int size)
{
    m_pageSize = size;
    if (!m_slider)
        return;
    const int range = m_slider->maximum() - m_slider->minimum();
    m_slider->setPageStep(size > 0 ? size : std::max(1, range / 5));
}

void clsTrackBar::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_slider)
        m_slider->setEnabled(enabled);
}

}  // namespace sonelle
