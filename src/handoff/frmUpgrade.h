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

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Picture1 = nullptr;
};

} // namespace patchwell
