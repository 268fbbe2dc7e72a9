// render-picture: draws an SVG picture into a PNG file of a given size, at
// build time, so that the program shows its pictures without drawing them
// from their vector art each time it starts.
//
//   render-picture SVG WIDTHxHEIGHT BACKGROUND OUTPUT_PNG
//
// BACKGROUND is a colour name ("white", "#rrggbb") or "transparent". The art is
// drawn over the whole picture, as its viewBox and preserveAspectRatio say.
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "render-picture: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4)
        return Fail("usage: render-picture SVG WIDTHxHEIGHT BACKGROUND OUTPUT_PNG");

    const QRegularExpressionMatch size = QRegularExpression("^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$").match(args[1]);
    if (!size.hasMatch())
        return Fail("the size " + args[1] + " is not WIDTHxHEIGHT");
    const QColor background = args[2] == "transparent" ? QColor(Qt::transparent) : QColor(args[2]);
    if (!background.isValid())
        return Fail("the colour " + args[2] + " is unknown");
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid())
        return Fail("cannot read the SVG picture " + args[0]);

    QImage image(size.captured(1).toInt(), size.captured(2).toInt(),
                 background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return Fail("cannot encode the picture");
    if (const patchwell::FileWriteResult written =
            patchwell::replaceFileContents(QFile::encodeName(args[3]).toStdString(), png.toStdString());
        !written)
        return Fail("cannot write " + args[3] + ": " + QString::fromStdString(written.reason));
    return 0;
}
