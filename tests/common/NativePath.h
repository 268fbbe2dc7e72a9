#pragma once

#include "platform/NativePath.h"

/// A Qt file name as the file system's own path.
inline std::filesystem::path pathOf(const QString& file)
{
    return patchwell::NativePath(file);
}
