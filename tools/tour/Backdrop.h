#pragma once

#include <QRect>
#include <QWidget>

/// A plain desktop behind the tour's windows, so that screenshots show what a
/// shaped window leaves visible. It can draw a stand-in for the wizard's main
/// window, to show where the assistant stands beside it.
class Backdrop : public QWidget {
public:
    Backdrop();
    /// Draws a window outline with this outer frame (screen pixels), or none.
    void setStandIn(const QRect& frame, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect standIn_;
    QString caption_;
};
