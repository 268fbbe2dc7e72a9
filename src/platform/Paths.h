#pragma once

#include <QString>

/// Path helpers over the file system. On this platform the root "/" plays the
/// part of a drive, and names are compared exactly as the file system does.
namespace patchwell {

/// `strPath` rebuilt from the names that the file system reports for each of its
/// folders, or "" when one of them does not exist. Takes an absolute path; a
/// trailing separator is ignored. Each item is looked up without following a
/// final symbolic link, so a link keeps its own name.
QString GetLongPath(const QString& strPath);

/// The short form of `strPath`. This platform has no separate short names, so it
/// is the path itself when it exists and "" when it does not.
QString GetShortPath(const QString& strPath);

} // namespace patchwell
