#pragma once

#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

class QLabel;

namespace patchwell {

struct FtpSession;
struct VendorTrust;

/// `FTPConnect`: connects `session` to the update server named by the settings
/// file `strSettingsFile` (keys Host, User and Pass of section [Patchwell], the
/// password stored scrambled), with the hourglass pointer while it works.
/// `lblEnd` reads "Internet connect..." while connecting and "You are connected
/// to the Patchwell Server." once connected; after a failure it keeps the first
/// text. Done only when both handles were obtained; a session that was open
/// before is closed first. It shows no message itself: a failure carries why,
/// in the FTP client's own words ("the server refused the login (...)").
///
/// The session is encrypted when the vendor's `trust` asks for it (FtpTls,
/// FtpCaFile); a server that does not offer encryption, or whose certificate
/// cannot be verified, is a failed connect with its reason. Its data
/// connections are passive when the vendor says so (FtpPassive=1), and it goes
/// through the vendor's proxy (FtpProxy), else through the one the environment
/// names; a proxy that cannot be reached or refuses is a failed connect with
/// its reason.
///
/// While it connects and logs in, `keepAlive` is called about 60 times a
/// second (it lets the window's events run); when it returns false the connect
/// stops and fails. The connect gives up by itself after kFtpConnectTimeout
/// when no server answers.
Result<void> FTPConnect(FtpSession& session, QLabel& lblEnd, const QString& strSettingsFile, const VendorTrust& trust,
                        const FtpWaitHook& keepAlive = {});

} // namespace patchwell
