/*
 * Answers the root interface with fixed names and passes the rest on to the MprisService. As an
 * adaptor whose parent is that service, it is exported together with the service's object and
 * deleted with it.
 */
#include "desktop/mpris_root.h"

#include "desktop/mpris_service.h"

namespace sonelle::desktop {

MprisRoot::MprisRoot(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service)
{
}

QString MprisRoot::Identity() const
{
    return QStringLiteral("Sonelle");
}

QString MprisRoot::DesktopEntry() const
{
    return QStringLiteral("sonelle");
}

QStringList MprisRoot::SupportedUriSchemes() const
{
    return m_service->uriSchemes();
}

QStringList MprisRoot::SupportedMimeTypes() const
{
    return m_service->mimeTypes();
}

void MprisRoot::Raise()
{
    m_service->raise();
}

void MprisRoot::Quit()
{
    m_service->quit();
}

}  // namespace sonelle::desktop
