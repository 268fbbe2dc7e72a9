#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

namespace patchwell {

/// A file name as the program holds it, as the file system's own path: in the
/// file system's encoding, so that any name the system can hold round-trips.
inline std::filesystem::path NativePath(const QString& file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

} // namespace patchwell
