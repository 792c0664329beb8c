/*
 * Builds a toolbar over a host widget and addresses its buttons by number. Create comes first, as
 * it makes both the toolbar and the image list that AddBitmap fills and the buttons take their
 * icons from. Each added button is kept with its action and image index; a triggered action is
 * looked up in that list to find the number to report. Resizes of the host arrive through the hook
 * and refit the toolbar.
 */
#include "ui/controls/cls_toolbar.h"

#include "ui/controls/control_support.h"
#include "ui/controls/image_list.h"

#include <QAction>
#include <QToolBar>

namespace sonelle {

clsToolbar::clsToolbar(QObject* parent) : QObject(parent) {}

clsToolbar::~clsToolbar()
{
    m_hook.Terminate();
    delete m_toolbar.data();
}

bool clsToolbar::Create(int imageSize)
{
    // A second call fails and leaves the existing toolbar, its buttons and its images as they are.
    if (!m_host || m_toolbar)
        return false;
    m_toolbar = new QToolBar(m_host);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(imageSize, imageSize));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setFont(controlFont(9));
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    // Buttons as tight around their pictures as the row of 314 pixels needs.
    m_toolbar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"
                                            "QToolButton { padding: 0px; margin: 0px; }"));
    m_ownImages = std::make_unique<ImageList>(QSize(imageSize, imageSize));
    // m_images is the list in use and may later point to one that this class does not own;
    // m_ownImages only keeps the built-in list alive.
    m_images = m_ownImages.get();
    fitToHost(m_toolbar, m_host);
    connect(m_toolbar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i].action == action) {
                // The vector only grows, so a button keeps its number for good: the action at
                // index 2 is reported as 3.
                emit ButtonClick(int(i) + 1);
                return;
            }
        }
    });
    // The toolbar follows the host's size. Qt paints through a back buffer, so the
    // host's background under the toolbar never flickers on resize.
    m_hook.Subclass(m_host, this);
    m_hook.AddMessage(m_host, QEvent::Resize, GXMSubclass::kAfter);
    m_toolbar->show();
    return true;
}

void clsToolbar::WndProc(bool, bool&, int&, QObject*, QEvent::Type uMsg, QEvent*, int&)
{
    if (uMsg == QEvent::Resize)
        fitToHost(m_toolbar, m_host);
}

void clsToolbar::AddBitmap(const QImage& strip, const QColor& maskColor)
{
    // Buttons already added are not redrawn here, so a strip has to be loaded before the buttons
    // that show it.
    if (m_images)
        m_images->addBitmap(strip, maskColor);
}

int clsToolbar::AddButton(const QString& tooltip, int image, int style)
{
    if (!m_toolbar)
        return 0;
    Button button;
    if (style == kSeparator) {
        button.action = m_toolbar->addSeparator();
    } else {
        // The tooltip is also the action's text: Qt would otherwise show the text as a
        // tooltip, and an empty one shows none.
        const QString tip = tooltip.left(kMaxTooltip);
        button.action = m_toolbar->addAction(tip);
        button.action->setToolTip(tip);
        button.image = image;
        showImage(button);
    }
    // A separator is stored too, with image -1, and so uses up a number. The size after the push
    // is the new button's number.
    m_buttons.push_back(button);
    return int(m_buttons.size());
}

const clsToolbar::Button* clsToolbar::button(int number) const
{
    // Number 1 is index 0; zero, negative and too large numbers give null, which the callers turn
    // into a default result or no action.
    return number >= 1 && number <= int(m_buttons.size()) ? &m_buttons[size_t(number - 1)] : nullptr;
}

void clsToolbar::showImage(const Button& button)
{
    if (button.action && !button.action->isSeparator() && m_images)
        button.action->setIcon(QIcon(m_images->image(button.image)));
}

int clsToolbar::ButtonImage(int number) const
{
    const Button* b = button(number);
    return b ? b->image : -1;
}

void clsToolbar::setButtonImage(int number, int image)
{
    if (button(number)) {
        // button() returns a const pointer, so it serves only as the range check and the entry is
        // fetched again for writing.
        Button& b = m_buttons[size_t(number - 1)];
        b.image = image;
        showImage(b);
    }
}

bool clsToolbar::Visible(int number) const
{
    const Button* b = button(number);
    return b && b->action->isVisible();
}

void clsToolbar::setVisible(int number, bool visible)
{
    if (const Button* b = button(number))
        b->action->setVisible(visible);
}

bool clsToolbar::Enabled(int number) const
{
    const Button* b = button(number);
    return b && b->action->isEnabled();
}

void clsToolbar::setEnabled(int number, bool enabled)
{
    if (const Button* b = button(number))
        b->action->setEnabled(enabled);
}

void clsToolbar::setImageList(ImageList* images)
{
    // Null is ignored, so the current list stays in use. A list passed in must outlive its use
    // here.
    if (!images)
        return;
    m_images = images;
    for (const Button& b : m_buttons)
        showImage(b);
}

QWidget* clsToolbar::buttonWidget(int number) const
{
    const Button* b = button(number);
    return b && m_toolbar && !b->action->isSeparator() ? m_toolbar->widgetForAction(b->action) : nullptr;
}

}  // namespace sonelle
