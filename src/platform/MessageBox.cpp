#include "platform/MessageBox.h"

#include "platform/BoxPlacement.h"
#include "platform/KeepClear.h"
#include "platform/ThemeIcon.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace patchwell {
namespace {

/// The icon's size in a box, logical pixels: that of the classic message icons.
constexpr int kIconSize = 32;

std::optional<QFont>& fontSlot()
{
    static std::optional<QFont> font;
    return font;
}

/// A message box that, once its size is known, moves clear of the areas that
/// boxes keep clear of (the assistant), staying on its screen.
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // sizes the box and centres it as usual
        placeClear();
    }

private:
    void placeClear()
    {
        const QList<QRect> areas = KeepClearRects();
        if (areas.isEmpty())
            return;
        if (layout() != nullptr)
            layout()->activate();
        const QMargins frame = expectedFrame();
        const QRect client(pos() + QPoint(frame.left(), frame.top()), size());
        const QRect box = client.marginsAdded(frame);
        QRect buttonRow;
        for (QAbstractButton* button : buttons())
            buttonRow |= QRect(button->mapTo(this, QPoint(0, 0)), button->size());
        if (!buttonRow.isValid())
            buttonRow = QRect(0, height() - height() / 3, width(), height() / 3);
        const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        const QRect area = shownOn != nullptr ? shownOn->availableGeometry() : box;
        const QPoint placed = PlaceClearOf(box, buttonRow.translated(client.topLeft()), areas, area);
        if (placed != box.topLeft())
            move(placed);
    }

    /// The frame that the window manager will add to the box, as it drew it
    /// for the window the box belongs to, else for any framed window shown.
    QMargins expectedFrame() const
    {
        std::vector<const QWidget*> owners;
        if (parentWidget() != nullptr)
            owners.push_back(parentWidget()->window());
        owners.push_back(QApplication::activeWindow());
        for (const QWidget* w : QApplication::topLevelWidgets())
            owners.push_back(w);
        for (const QWidget* owner : owners) {
            if (owner == nullptr || owner == this || !owner->isVisible())
                continue;
            const QRect outer = owner->frameGeometry(), inner = owner->geometry();
            if (outer != inner)
                return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                outer.bottom() - inner.bottom());
        }
        return {};
    }
};

/// The icon name of a box's kind; empty for a box without an icon.
QString iconNameFor(int icon)
{
    switch (icon) {
    case vbCritical:
        return QStringLiteral("dialog-error");
    case vbQuestion:
        return QStringLiteral("dialog-question");
    case vbExclamation:
        return QStringLiteral("dialog-warning");
    case vbInformation:
        return QStringLiteral("dialog-information");
    default:
        return {};
    }
}

/// The box's icon, drawn for the screen's device pixel ratio so that it is
/// sharp on a scaled screen.
QPixmap iconPixmap(const QString& name, const QWidget& box)
{
    return ThemeIcon(name).pixmap(QSize(kIconSize, kIconSize), box.devicePixelRatioF());
}

MessageBoxHandler& handlerSlot()
{
    static MessageBoxHandler handler;
    return handler;
}

QPointer<QWidget>& parentSlot()
{
    static QPointer<QWidget> parent;
    return parent;
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
    const char* iconName; // every button has one, from the same theme as the box's
};

const ButtonChoice kOk{QMessageBox::Ok, vbOK, "dialog-ok"};
const ButtonChoice kCancel{QMessageBox::Cancel, vbCancel, "dialog-cancel"};
const ButtonChoice kAbort{QMessageBox::Abort, vbAbort, "process-stop"};
const ButtonChoice kRetry{QMessageBox::Retry, vbRetry, "view-refresh"};
const ButtonChoice kIgnore{QMessageBox::Ignore, vbIgnore, "go-next"};
const ButtonChoice kYes{QMessageBox::Yes, vbYes, "dialog-ok"};
const ButtonChoice kNo{QMessageBox::No, vbNo, "dialog-cancel"};

std::vector<ButtonChoice> buttonsFor(int buttons)
{
    switch (buttons) {
    case vbOKCancel:
        return {kOk, kCancel};
    case vbAbortRetryIgnore:
        return {kAbort, kRetry, kIgnore};
    case vbYesNoCancel:
        return {kYes, kNo, kCancel};
    case vbYesNo:
        return {kYes, kNo};
    case vbRetryCancel:
        return {kRetry, kCancel};
    default:
        return {kOk};
    }
}

QMessageBox::Icon iconFor(int icon)
{
    switch (icon) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showRealBox(const MessageBoxRequest& request)
{
    const std::vector<ButtonChoice> choices = buttonsFor(request.buttons());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.prompt));
        if (!request.details.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(request.details));
        return choices.front().result;
    }

    PlacedMessageBox box(iconFor(request.icon()), request.title, request.prompt, QMessageBox::NoButton, parentSlot());
    box.setTextFormat(Qt::PlainText);
    if (!request.details.isEmpty())
        box.setDetailedText(request.details); // shown as plain text
    if (const std::optional<QFont>& font = fontSlot())
        box.setFont(*font);
    if (const QString icon = iconNameFor(request.icon()); !icon.isEmpty())
        box.setIconPixmap(iconPixmap(icon, box));
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button)->setIcon(ThemeIcon(QString::fromLatin1(choice.iconName)));
    // A default beyond the buttons there are leaves the first one the default.
    const std::size_t defaultIndex = static_cast<std::size_t>(request.defaultButton() >> 8);
    box.setDefaultButton(choices[defaultIndex < choices.size() ? defaultIndex : 0].button);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonChoice& choice : choices) {
        if (clicked != nullptr && clicked == box.button(choice.button))
            return choice.result;
    }
    // Closed without a button (Escape or the close box): the cancelling choice.
    for (const ButtonChoice& choice : choices) {
        if (choice.result == vbCancel || choice.result == vbNo)
            return choice.result;
    }
    return choices.front().result;
}

} // namespace

int MsgBox(const QString& prompt, int style, const QString& title)
{
    return MsgBox(prompt, style, title, QString());
}

int MsgBox(const QString& prompt, int style, const QString& title, const QString& details)
{
    const MessageBoxRequest request{prompt, style, title, details};
    if (const MessageBoxHandler& handler = handlerSlot())
        return handler(request);
    return showRealBox(request);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

void setMessageBoxParent(QWidget* parent)
{
    parentSlot() = parent;
}

void setMessageBoxFont(const QFont& font)
{
    fontSlot() = font;
}

} // namespace patchwell
