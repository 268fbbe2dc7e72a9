#pragma once

class Tour;

/// The main window with its transfer frame part-way through a download, and at
/// its edge cases (nothing yet, the end, a file of unknown size).
void runTransferTour(Tour& tour);
