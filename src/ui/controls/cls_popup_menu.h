#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <optional>

#include <QMenu>
class QWidget;

namespace sonelle {

// A popup menu built item by item and shown at the mouse pointer. Each item carries the
// command number TrackMenu returns when it is chosen. UI thread only.
class clsPopupMenu : public QObject {
    Q_OBJECT
public:
    // Item flags, combined with |.
    static constexpr int kString = 0x0;
    static constexpr int kGrayed = 0x1;
    static constexpr int kDisabled = 0x2;
    static constexpr int kChecked = 0x8;
    static constexpr int kSeparator = 0x800;

    explicit clsPopupMenu(QObject* parent = nullptr);
    ~clsPopupMenu() override;

    void AddMenuItem(const QString& caption, int flags, int command);
    // Appends a submenu item and makes that submenu the current one.
    void CreateSubmenu(const QString& caption);
    void AddSubmenuItem(const QString& caption, int flags, int command);
    // Shows a radio mark on the item at position `marked` of the current submenu and
    // clears the others of first .. last.
    void CheckRadioItem(int first, int last, int marked);
    // Shows an item, by position or by command, as the default (bold) one.
    void SetMenuDefItem(int item, bool byPosition);
    // Shows the menu with its top-left corner at the pointer (or at `position`, in
    // global coordinates, when given), waits for the user and returns the command
    // chosen, 0 when the menu was dismissed.
    int TrackMenu(QWidget* owner = nullptr, std::optional<QPoint> position = std::nullopt);
    void DeleteMenu();
    QMenu* menu() const { return m_menu; }

private:
    QMenu* ensureMenu();
    static void addItem(QMenu* menu, const QString& caption, int flags, int command);

    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_submenu;
};

}  // namespace sonelle
