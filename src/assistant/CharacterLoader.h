#pragma once

#include "platform/Result.h"

#include <QString>

#include <memory>

namespace patchwell::assistant {

struct CharacterModel;

/// Reads and checks a character file. A failure carries a sentence for the user
/// that names the file and what is wrong with it.
Result<std::shared_ptr<const CharacterModel>> loadCharacterFile(const QString& file);

} // namespace patchwell::assistant
