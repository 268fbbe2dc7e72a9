#pragma once

class Tour;

/// The assistant: appearing, every animation the wizard plays, a long speech,
/// a glide, a speech near the screen's corner, and vanishing; plus a preview
/// sheet of each animation's frames.
void runAssistantTour(Tour& tour);
