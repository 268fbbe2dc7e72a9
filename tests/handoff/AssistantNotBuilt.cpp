// Linked into the hand-off tests only while the assistant's implementation is
// not part of the build. The tests then run the hand-off without a character
// (as when none could be loaded), so none of these is ever called; each one
// ends the test program loudly if that ever changes.
#include "wizard/assistant/Assistant.h"

#include <cstdio>
#include <cstdlib>

namespace patchwell {
namespace {

[[noreturn]] void notBuilt(const char* operation)
{
    std::fprintf(stderr, "AssistantCharacter::%s called, but the assistant is not part of this build\n", operation);
    std::abort();
}

} // namespace

int AssistantCharacter::Left() const { notBuilt("Left"); }
int AssistantCharacter::Top() const { notBuilt("Top"); }
void AssistantCharacter::SetLeft(int) { notBuilt("SetLeft"); }
void AssistantCharacter::SetTop(int) { notBuilt("SetTop"); }
void AssistantCharacter::Show() { notBuilt("Show"); }
void AssistantCharacter::Hide() { notBuilt("Hide"); }
void AssistantCharacter::Play(const QString&) { notBuilt("Play"); }
void AssistantCharacter::Speak(const QString&) { notBuilt("Speak"); }
void AssistantCharacter::MoveTo(int, int) { notBuilt("MoveTo"); }
void AssistantCharacter::Stop() { notBuilt("Stop"); }
void AssistantCharacter::StopAll() { notBuilt("StopAll"); }
bool AssistantCharacter::Visible() const { notBuilt("Visible"); }

} // namespace patchwell
