#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace patchwell {

/// What a page writes on the main window: its five labels and its buttons, and
/// the window itself, beside which the assistant stands.
struct PageControls {
    QWidget* window = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblInfoNew = nullptr;
    QLabel* lblInfo2 = nullptr;
    QLabel* lblEnd = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdConfig = nullptr;
    QPushButton* cmdInstall = nullptr;
};

} // namespace patchwell
