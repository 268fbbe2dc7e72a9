// Patchwell: the update wizard for Quorvane. The program reads no command line:
// it starts by loading its main window, whose load event runs the start-up.
#include "platform/FormStyle.h"
#include "settings/ProgramState.h"
#include "wizard/frmPatchwell.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Patchwell"));
    QApplication::setStyle(new patchwell::FormStyle);
    patchwell::programState().strAppPath = QCoreApplication::applicationDirPath();

    patchwell::frmPatchwell form;
    if (!form.Form_Load())
        return 1;
    return QApplication::exec();
}
