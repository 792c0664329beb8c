#pragma once

#include <QStringList>

namespace sonelle {

// The 148 genre names of the editor's genre box, numbered 0 to 147 in the order of the
// ID3v1 genre list with its usual extensions, spelled as the player has always shown
// them ("Phychedelic", "power Ballad"). A genre is handled as its name only.
const QStringList& GenreNames();

}  // namespace sonelle
