#pragma once

#include <QString>

#include <memory>

namespace patchwell::assistant {

struct CharacterModel;

/// Reads and checks a character file. On failure returns null and sets `reason`
/// to a sentence for the user that names the file and what is wrong with it.
std::shared_ptr<const CharacterModel> loadCharacterFile(const QString& file, QString* reason);

} // namespace patchwell::assistant
