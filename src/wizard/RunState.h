#pragma once

#include <QString>

#include <cstdint>

namespace patchwell {

class AssistantCharacter;

/// The main window's run state, kept for the program's whole life: the page
/// counters, the assistant switch and character, and the closing, download and
/// download-cancel flags. The window owns it; the start-up, the pages and the hand-off are
/// handed the parts they read and write.
struct RunState {
    /// The page now shown; 0 until the first page.
    std::int16_t intPage = 0;
    /// The highest page shown so far: a page is new when its number is above it.
    std::int16_t intMaxPage = 0;
    /// The ShowWizard setting, "1" (the assistant on) or "0".
    QString strShowWizard;
    /// The loaded assistant character; null when none could be loaded.
    AssistantCharacter* objMerlin = nullptr;
    /// True once the update run has downloaded an update.
    bool blnUpdateReady = false;
    /// True once a file transfer has started in this run; never reset.
    bool blnDownloading = false;
    /// Set when the user confirms cancelling a running download; cleared as
    /// each download begins.
    bool blnCancelDownload = false;
    /// 1 once the window is closing (Cancel, the close box, the hand-off).
    std::int16_t intClosing = 0;
    /// 1 when the update file recorded in the local descriptor no longer exists.
    std::int16_t intFileMissing = 0;

    /// The assistant takes part: ShowWizard reads as the number 1 and a character is loaded.
    bool AssistantOn() const;
    bool Closing() const { return intClosing == 1; }
};

} // namespace patchwell
