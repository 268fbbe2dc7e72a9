#pragma once

#include "platform/Result.h"
#include "wizard/PageControls.h"

#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>

namespace patchwell {

struct RunState;

/// The greeting word for a time of day: "Morning" before noon, "Afternoon" until
/// six in the evening, "Evening" after.
QString GreetingWord(const QTime& now);

/// The main window's two procedures that the online pages run: the connect to
/// the update server (`FTPConnect`: done when connected, otherwise why not) and
/// the update run (`SendFiles`, true when an update was downloaded and waits to
/// be installed).
struct OnlineProcedures {
    std::function<Result<void>()> FTPConnect;
    std::function<bool(const QString& vName)> SendFiles;
};

/// The wizard's pages: sets the page texts and button states, runs the work of
/// each page and has the assistant present a page the first time it is shown.
/// Pages 1 and 2 work offline (OfflinePages.cpp); page 3 connects and page 4
/// runs the update check (OnlinePages.cpp).
class WizardPages {
public:
    WizardPages(const PageControls& controls, RunState& state, OnlineProcedures procedures);

    /// Lays out page `intStep`; any number outside 1 to 4 gets only the common tail.
    void ShowStep(std::int16_t intStep);

private:
    /// How a page ends: with the common tail, with only its raising of the
    /// highest page shown, or stopped because the window is closing.
    enum class PageEnd { CommonTail, RaiseOnly, Stopped };

    /// Page 1, the welcome.
    PageEnd ShowWelcome(bool isNew);
    /// Page 2, the installed version and any update that waits.
    PageEnd ShowInternetConnection(bool isNew);
    /// Page 3: connects to the update server.
    PageEnd ShowConnecting(bool isNew);
    /// Page 4: runs the update check.
    PageEnd ShowUpdateCheck();
    /// The greeting spoken on page 1. False when the window closed meanwhile.
    bool Greet();
    /// Reads the local descriptor, creating it when it holds no usable record.
    void ReadLocalDescriptor();
    /// Back on pages 2 and 3 only; raises the highest page shown.
    void CommonTail(std::int16_t intStep);
    void RaiseMaxPage(std::int16_t intStep);

    PageControls c_;
    RunState& state_;
    OnlineProcedures procedures_;
};

} // namespace patchwell
