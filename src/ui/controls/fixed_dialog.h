#pragma once

#include <QDialog>
#include <QSize>

namespace sonelle {

// A dialog of a fixed designed size with no minimise, maximise or close box in its
// caption, shown modally over its owner without a loop of its own. UI thread only.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    // The border and caption of the designed window, in pixels: the client area is the
    // designed outer size less these.
    static constexpr int kBorderPixels = 3;
    static constexpr int kCaptionPixels = 25;

    explicit FixedDialog(QWidget* owner = nullptr);

    // Fixes the client area for a designed outer size in twips.
    void setDesignSize(int widthTwips, int heightTwips);
    QSize fixedClientSize() const { return m_fixedSize; }
    // Shows the window modal to the whole application, centred on its owner, and returns
    // at once.
    void showModalCentred();
    // Gives every plain host box of the window, which holds one control, the name of
    // that control for assistive technologies (a box without a name of its own).
    void nameHostBoxes();

protected:
    // Any change of size goes back to the designed one (also where no window manager
    // holds the window to its fixed size).
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize m_fixedSize;
};

}  // namespace sonelle
