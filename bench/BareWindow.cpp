// startup-bare-window: the yardstick of bench/startup. A Qt program that shows
// one plain window of the wizard's size and, once the window has painted for
// the first time, says so on standard error ("bare-qt: shown"), as Patchwell
// says "Patchwell: page 1 laid out". It then runs until it is ended.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!shown_) {
            shown_ = true;
            std::fprintf(stderr, "bare-qt: shown\n");
            std::fflush(stderr);
        }
    }

private:
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare-qt"));
    window.resize(462, 276);
    window.show();
    return QApplication::exec();
}
