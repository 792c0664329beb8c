#pragma once

namespace sonelle {

// The player's title: window caption, message box caption, and the name of the
// single-instance lock.
inline constexpr char kAppTitle[] = "Sonelle Ver 1.31.0.4 Beta";

}  // namespace sonelle
