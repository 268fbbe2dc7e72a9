#pragma once

#include "platform/Result.h"

#include <QString>

namespace patchwell {

struct FtpSession;
struct VendorTrust;

/// Logs `session` in to the update server that the settings file
/// `strSettingsFile` names: keys Host, User and Pass of section [Patchwell],
/// the password stored scrambled. The session is encrypted when the vendor's
/// `trust` asks for it (FtpTls, FtpCaFile). Blocks while it connects, within
/// the session's time limits. Done only when both handles were obtained;
/// otherwise why not, in the FTP client's own words. A session that was open
/// before is closed first.
Result<void> LogInToUpdateServer(FtpSession& session, const QString& strSettingsFile, const VendorTrust& trust);

} // namespace patchwell
