#pragma once

#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

namespace patchwell {

struct FtpSession;
struct VendorTrust;

/// Logs `session` in to the update server that the settings file
/// `strSettingsFile` names: keys Host, User and Pass of section [Patchwell],
/// the password stored scrambled. The session is made as the vendor's `trust`
/// says: encrypted (FtpTls, FtpCaFile), with passive data connections
/// (FtpPassive=1), through the vendor's proxy (FtpProxy) or else the one the
/// environment names. Blocks while it connects, within the session's time
/// limits, calling `keepAlive` now and then (see FtpWaitHook). Done only when
/// both handles were obtained; otherwise why not, in the FTP client's own
/// words. A session that was open before is closed first.
Result<void> LogInToUpdateServer(FtpSession& session, const QString& strSettingsFile, const VendorTrust& trust,
                                 const FtpWaitHook& keepAlive = {});

} // namespace patchwell
