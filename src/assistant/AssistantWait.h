#pragma once

namespace patchwell {

class AssistantCharacter;

/// Lets window events run until `character` reports itself hidden: the wait
/// after a queued Hide(), which ends when everything issued before it is done.
void WaitUntilHidden(AssistantCharacter& character);

} // namespace patchwell
