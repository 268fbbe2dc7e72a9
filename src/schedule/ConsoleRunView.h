#pragma once

#include "update/UpdateRunView.h"

#include <QString>

namespace patchwell::schedule {

/// The update run's view when there is no window: a scheduled check alone. It
/// shows nothing, has no window to keep alive and no Cancel to pass on, and
/// remembers what the server offers. A check alone never gets as far as an
/// update or an upgrade notice.
class ConsoleRunView : public UpdateRunView {
public:
    void CheckStarting() override {}
    void LookingUp() override {}
    void NoFileNamed() override {}
    void TransferStarting(std::int32_t) override {}
    void TransferEnded() override {}
    void ServerAnswered(UpdateChoice, const QString& serverVersion) override { serverVersion_ = serverVersion; }
    void UpdateArrived(const QString&, const QString&, bool) override {}
    void ShowUpgradeNotice() override {}
    bool Closing() const override { return false; }

    /// The version the server's descriptor announces, once read.
    const QString& serverVersion() const { return serverVersion_; }

private:
    QString serverVersion_;
};

} // namespace patchwell::schedule
