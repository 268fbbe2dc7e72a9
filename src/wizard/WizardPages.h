#pragma once

#include "wizard/PageControls.h"

#include <QString>
#include <QTime>

#include <cstdint>

namespace patchwell {

struct RunState;

/// The greeting word for a time of day: "Morning" before noon, "Afternoon" until
/// six in the evening, "Evening" after.
QString GreetingWord(const QTime& now);

/// The wizard's pages: sets the page texts and button states, runs the work of
/// each page and has the assistant present a page the first time it is shown.
class WizardPages {
public:
    WizardPages(const PageControls& controls, RunState& state);

    /// Lays out page `intStep`; any number outside 1 to 4 gets only the common tail.
    void ShowStep(std::int16_t intStep);

private:
    /// Page 1. Returns false when the window closed while the assistant spoke.
    bool ShowWelcome(bool isNew);
    /// Page 2. Returns false when the window closed while the assistant spoke.
    bool ShowInternetConnection(bool isNew);
    /// The greeting spoken on page 1.
    bool Greet();
    /// Reads the local descriptor, creating it when it holds no usable record.
    void ReadLocalDescriptor();
    /// Back on pages 2 and 3 only; raises the highest page shown.
    void CommonTail(std::int16_t intStep);

    PageControls c_;
    RunState& state_;
};

} // namespace patchwell
