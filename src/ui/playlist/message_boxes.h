#pragma once

#include <QString>

class QWidget;

namespace sonelle {

// The player's message boxes, captioned with its title and owned by `owner`'s window;
// both wait for the user in their own loop. UI thread only.
void showInformation(QWidget* owner, const QString& text);
// Yes and No, Yes the default; true for Yes.
bool askYesNo(QWidget* owner, const QString& text);

}  // namespace sonelle
