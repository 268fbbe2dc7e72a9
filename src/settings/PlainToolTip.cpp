/*
 * Gives a widget's tooltip plain-text display: an event filter catches its tooltip events and
 * shows the tooltip HTML-escaped inside a paragraph that keeps white space.
 * ShowToolTipsAsPlainText installs the filter with the widget as its parent, so the widget owns
 * it.
 */
#include "settings/PlainToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace patchwell {
namespace {

/// Shows its widget's tooltip through PlainToolTipText().
class PlainToolTipFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events, and tooltips of objects that are not widgets, get the default handling.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), PlainToolTipText(text), widget);
        }
        // Returning true consumes the event, so the widget's own tooltip display does not run as
        // well.
        return true;
    }
};

} // namespace

void ShowToolTipsAsPlainText(QWidget* widget)
{
    widget->installEventFilter(new PlainToolTipFilter(widget));
}

QString PlainToolTipText(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace patchwell
