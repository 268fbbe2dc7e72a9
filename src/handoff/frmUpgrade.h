#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace patchwell {

/// The upgrade notice: a modal window that announces a new major version of
/// Quorvane, to be bought rather than downloaded, with the vendor's picture and
/// icon for it, texts built from the freshly fetched descriptor, a button that
/// opens the vendor's upgrades page and a text that opens the updates page.
/// Next (or the close box) closes it.
///
/// It reads `strInstallVersion` and `strLocalVersion`, the keys LastVersion,
/// LastYearPeriod and yearPeriod of "Version2.ini" in the data folder, and the
/// pictures "Version.gif" and "Version.ico" in the program's folder. A picture
/// or icon that cannot be read is left out; the texts stand without it.
class frmUpgrade : public QDialog {
    Q_OBJECT
public:
    /// Builds the window and fills it (Form_Load), centred on `owner`.
    explicit frmUpgrade(QWidget* owner = nullptr);

    /// The product label used in the texts.
    static const QString kProduct;

private slots:
    void cmdNext_Click();
    void Command1_Click();
    void Label1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Form_Load();

    // The controls, by the names the notice's design gives them:
    QLabel* Label1 = nullptr;        ///< the last update of the user's major version; a click opens the updates page
    QLabel* Label2 = nullptr;        ///< the new version and its financial year, in red
    QLabel* Label3 = nullptr;        ///< "Click NEXT to continue WITHOUT purchasing ...", at the bottom
    QLabel* Label4 = nullptr;        ///< the heading "PLEASE READ - IMPORTANT NOTICE !!!", in red
    QPushButton* cmdNext = nullptr;  ///< Next: closes the notice
    QPushButton* Command1 = nullptr; ///< "Click Here to Purchase ...": opens the upgrades page
    QLabel* Picture1 = nullptr;      ///< the vendor's picture of the new version (Version.gif)
};

} // namespace patchwell
