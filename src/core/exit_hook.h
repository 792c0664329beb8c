#pragma once

#include <functional>

namespace sonelle {

// Work to run when the process is ended by exit() from inside the event loop, without
// main() returning: Qt's X11 connection ends the process that way when the display goes
// away. The work runs on the thread that called exit(), once, while everything main()
// built is still there (exit() does not unwind the stack), and then ends the process at
// once with status 1 (Qt's status for a lost display), skipping the static destructors. Installed for the lifetime of
// the object; one at a time. Window thread only.
class ExitHook {
public:
    explicit ExitHook(std::function<void()> work);
    ~ExitHook();
    ExitHook(const ExitHook&) = delete;
    ExitHook& operator=(const ExitHook&) = delete;
};

}  // namespace sonelle
