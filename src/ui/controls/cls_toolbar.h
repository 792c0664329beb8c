#pragma once

#include "ui/controls/gx_subclass.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
#include <QToolBar>
class QWidget;

namespace sonelle {

class ImageList;

// A flat toolbar filling its host box. Buttons are numbered from 1 in the order they
// were added, separators included; the number is what ButtonClick reports. A hidden
// button takes no room. UI thread only.
class clsToolbar : public QObject, private GXISubclass {
    Q_OBJECT
public:
    static constexpr int kButton = 0;
    static constexpr int kSeparator = 1;
    static constexpr int kMaxTooltip = 80;

    explicit clsToolbar(QObject* parent = nullptr);
    ~clsToolbar() override;

    void setTargetPictureBox(QWidget* host) { m_host = host; }
    QWidget* TargetPictureBox() const { return m_host; }
    // Makes the toolbar with square images of `imageSize` pixels.
    bool Create(int imageSize = 22);
    QToolBar* hwnd() const { return m_toolbar; }

    // Cuts a horizontal strip into images and adds them; pixels of maskColor are
    // transparent.
    void AddBitmap(const QImage& strip, const QColor& maskColor = Qt::white);
    // Adds a push button showing image `image` (style 0) or a separator (style 1);
    // returns the new button's number, 0 without a toolbar.
    int AddButton(const QString& tooltip, int image, int style = kButton);
    int ButtonCount() const { return int(m_buttons.size()); }
    int ButtonImage(int button) const;
    void setButtonImage(int button, int image);
    bool Visible(int button) const;
    void setVisible(int button, bool visible);
    bool Enabled(int button) const;
    void setEnabled(int button, bool enabled);
    ImageList* imageList() const { return m_images; }
    void setImageList(ImageList* images);
    // The button widget of a number (for placing menus under it); null for a separator.
    QWidget* buttonWidget(int button) const;

signals:
    void ButtonClick(int button);

private:
    struct Button {
        QAction* action = nullptr;
        int image = -1;
    };

    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd, QEvent::Type uMsg,
                 QEvent* event, int& lParamUser) override;
    const Button* button(int number) const;
    void showImage(const Button& button);

    QPointer<QWidget> m_host;
    QPointer<QToolBar> m_toolbar;
    GXMSubclass m_hook;
    ImageList* m_images = nullptr;
    std::unique_ptr<ImageList> m_ownImages;
    std::vector<Button> m_buttons;
};

}  // namespace sonelle
