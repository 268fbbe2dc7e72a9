#include "handoff/VendorPages.h"

#include "settings/VendorTrust.h"

#include <QDesktopServices>

namespace patchwell {
namespace {

/// Only a web address is opened: a file or program address from a damaged
/// defaults file must not start anything else.
QUrl PageFromDefaults(const QString& key, const char* builtIn)
{
    const QUrl address(ReadVendorSetting(key), QUrl::StrictMode);
    const bool web = address.isValid() && !address.host().isEmpty()
                     && (address.scheme() == QStringLiteral("https") || address.scheme() == QStringLiteral("http"));
    return web ? address : QUrl(QString::fromLatin1(builtIn));
}

} // namespace

QUrl UpgradesPage()
{
    return PageFromDefaults(QStringLiteral("UpgradesPage"), kDefaultUpgradesPage);
}

QUrl UpdatesPage()
{
    return PageFromDefaults(QStringLiteral("UpdatesPage"), kDefaultUpdatesPage);
}

void OpenPage(const QUrl& page)
{
    QDesktopServices::openUrl(page);
}

} // namespace patchwell
