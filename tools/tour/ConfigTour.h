#pragma once

class Tour;

/// The configuration dialog opened through its real entry point, as loaded from
/// the user settings file, after Defaults, with OK disabled by a destination
/// outside the data folder, and enlarged with its controls in place.
void runConfigTour(Tour& tour);
