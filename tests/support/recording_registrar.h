#pragma once

// A hotkey registrar that only records: it holds names as a system would (refusing a
// name held already and the combinations in `taken`) and remembers every registration.
// For the tests of code that registers hotkeys; the X11 registrar has tests of its own.

#include "hotkeys/hot_key_registrar.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <tuple>
#include <vector>

namespace sonelle::testing {

class RecordingRegistrar : public HotKeyRegistrar {
public:
    bool mAddHotKey(const QString& name, int virtualKey, int modifiers) override
    {
        if (m_held.contains(name) || taken.contains(modifiers * 1000 + virtualKey))
            return false;
        m_held.insert(name, modifiers * 1000 + virtualKey);
        added.emplace_back(name, virtualKey, modifiers);
        return true;
    }
    bool mDeleteHotKey(const QString& name) override
    {
        ++deleteCalls;
        return m_held.remove(name) > 0;
    }

    QSet<int> taken;
    std::vector<std::tuple<QString, int, int>> added;
    int deleteCalls = 0;
    int heldCount() const { return int(m_held.size()); }
    // The code held under a name, -1 when the name is not held.
    int heldCode(const QString& name) const { return m_held.value(name, -1); }

private:
    QMap<QString, int> m_held;
};

}  // namespace sonelle::testing
