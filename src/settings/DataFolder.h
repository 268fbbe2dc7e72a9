#pragma once

#include <QString>

namespace patchwell {

/// Whether `strPath` lies in the product's data folder: its text begins with
/// strDataPath exactly, letter case included, as the file system compares
/// names. This is the one test for it: relative-path settings are stored in
/// their "~~" form exactly when it holds, and the configuration dialog accepts
/// a destination exactly when it holds. Nothing lies in a data folder that is
/// not known yet (an empty strDataPath).
bool LiesInDataFolder(const QString& strPath);

} // namespace patchwell
