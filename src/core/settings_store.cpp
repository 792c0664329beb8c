#include "core/settings_store.h"

#include <QThread>

#include <algorithm>

namespace sonelle {
namespace {

// The value as IniFile::value() reads it back after IniFile::setValue(): line breaks
// become spaces, surrounding blanks do not count.
QString readBackForm(const QString& value)
{
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    return flat.trimmed();
}

}  // namespace

SettingsStore::SettingsStore(const QString& path, QObject* parent)
    : QObject(parent), m_path(path), m_ini(path.isEmpty() ? IniFile() : IniFile::load(path))
{
    m_timer.setSingleShot(true);
    // Precise, so "within a second" holds and two writes are never closer than the delay.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SettingsStore::onTimer);
}

SettingsStore::~SettingsStore()
{
    flush();
}

const QString& SettingsStore::path() const
{
    return m_path;
}

QString SettingsStore::value(const QString& section, const QString& key) const
{
    return m_ini.value(section, key).left(kIniValueLimit);
}

int SettingsStore::number(const QString& section, const QString& key) const
{
    return IniNumber(value(section, key));
}

bool SettingsStore::contains(const QString& section, const QString& key) const
{
    return m_ini.contains(section, key);
}

void SettingsStore::setValue(const QString& section, const QString& key, const QString& value)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_ini.contains(section, key) && m_ini.value(section, key) == readBackForm(value))
        return;
    m_ini.setValue(section, key, value);
    markChanged(section, key);
}

void SettingsStore::setValue(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void SettingsStore::setValue(const QString& section, const QString& key, double value)
{
    setValue(section, key, iniNumberText(value));
}

bool SettingsStore::removeSection(const QString& section)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_ini.removeSection(section))
        return false;
    markChanged(section, QString());
    return true;
}

void SettingsStore::markChanged(const QString& section, const QString& key)
{
    if (!m_path.isEmpty()) {
        m_pending = true;
        // Not restarted by later changes: the first change bounds the delay of them all.
        if (!m_timer.isActive())
            m_timer.start(m_writeDelayMs);
    }
    emit changed(section, key);
}

bool SettingsStore::flush()
{
    if (!m_pending)
        return true;
    if (!m_ini.save(m_path)) {
        // Kept pending; the timer tries again, less often while it keeps failing (a
        // settings folder that cannot be written is not hammered once a second).
        if (!m_timer.isActive())
            m_timer.start(m_retryDelayMs);
        m_retryDelayMs = std::min(m_retryDelayMs * 2, kRetryMaxMs);
        return false;
    }
    m_timer.stop();
    m_pending = false;
    m_retryDelayMs = std::max(m_writeDelayMs, 1);
    ++m_writeCount;
    return true;
}

void SettingsStore::onTimer()
{
    flush();
}

bool SettingsStore::hasPendingChanges() const
{
    return m_pending;
}

int SettingsStore::writeCount() const
{
    return m_writeCount;
}

void SettingsStore::setWriteDelayMs(int ms)
{
    m_writeDelayMs = std::clamp(ms, 0, kWriteDelayMs);
    m_retryDelayMs = std::max(m_writeDelayMs, 1);
}

}  // namespace sonelle
