#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

/// A Qt file name as the file system's own path.
inline std::filesystem::path pathOf(const QString& file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}
