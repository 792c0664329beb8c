#include "core/exit_hook.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace sonelle {
namespace {

// The installed work; empty when no ExitHook exists. An atexit handler reaches nothing
// else.
std::function<void()>& installedWork()
{
    static std::function<void()> work;
    return work;
}

void runInstalledWork()
{
    // Taken out first, so work that itself ends in exit() does not run twice.
    const std::function<void()> work = std::exchange(installedWork(), nullptr);
    if (!work)
        return;
    work();
    // The process ends here rather than through the rest of exit(): with the display gone,
    // the static destructors still to come tear down a connection Qt is in the middle of
    // leaving, and that crashed in the allocator now and then. What mattered is saved.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

ExitHook::ExitHook(std::function<void()> work)
{
    // The holder first: handlers run in the reverse order of their registration, so the
    // holder, made before the handler is registered, is destroyed after it ran.
    installedWork() = std::move(work);
    [[maybe_unused]] static const int registered = std::atexit(runInstalledWork);
}

ExitHook::~ExitHook()
{
    installedWork() = nullptr;
}

}  // namespace sonelle
