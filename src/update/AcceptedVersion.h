#pragma once

#include <QByteArray>
#include <QString>

/// The highest version ever accepted from a descriptor signed by the vendor,
/// remembered apart from the descriptor files: deleting or replacing
/// "Version.ini" never makes an older signed update look new. It is kept in the
/// program's own folder, in "PatchwellAccepted.ini", section [Accepted], key
/// `Version`, and raised with the kept set when an update is kept.
namespace patchwell {

/// The file that remembers it, in the program's folder `strAppPath`.
QString AcceptedVersionPath(const QString& strAppPath);

/// The version remembered in `file`; empty when none is.
QString ReadAcceptedVersion(const QString& file);

/// The text of `file` with `version` remembered, unless a higher one is; the
/// file's other lines stay as they are.
QByteArray WithAcceptedVersion(const QString& file, const QString& version);

} // namespace patchwell
