#include "platform/MessageBox.h"

#include "platform/BoxPlacement.h"
#include "platform/KeepClear.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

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

/// The theme's name of the icon for a box's kind, and Qt's own.
struct IconChoice {
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

std::optional<IconChoice> iconChoiceFor(int icon)
{
    switch (icon) {
    case vbCritical:
        return IconChoice{"dialog-error", QStyle::SP_MessageBoxCritical};
    case vbQuestion:
        return IconChoice{"dialog-question", QStyle::SP_MessageBoxQuestion};
    case vbExclamation:
        return IconChoice{"dialog-warning", QStyle::SP_MessageBoxWarning};
    case vbInformation:
        return IconChoice{"dialog-information", QStyle::SP_MessageBoxInformation};
    default:
        return std::nullopt;
    }
}

/// The box's icon from the desktop's icon theme, else Qt's own, drawn for the
/// screen's device pixel ratio so that it is sharp on a scaled screen.
QPixmap iconPixmap(const IconChoice& choice, const QWidget& box)
{
    const QString name = QString::fromLatin1(choice.themeName);
    const QIcon icon =
        QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : box.style()->standardIcon(choice.fallback, nullptr, &box);
    return icon.pixmap(QSize(kIconSize, kIconSize), box.devicePixelRatioF());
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
};

std::vector<ButtonChoice> buttonsFor(int buttons)
{
    switch (buttons) {
    case vbOKCancel:
        return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel:
        return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default:
        return {{QMessageBox::Ok, vbOK}};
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
    if (const std::optional<IconChoice> choice = iconChoiceFor(request.icon()))
        box.setIconPixmap(iconPixmap(*choice, box));
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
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
