// Patchwell: the update wizard for Quorvane. Without an option it starts by
// loading its main window, whose load event runs the start-up. Its options are
// read before anything else, without a display: --help, --version, and
// --scheduled, the check that the desktop runs by itself.
#include "platform/FormStyle.h"
#include "platform/RunLock.h"
#include "schedule/ScheduledCheck.h"
#include "settings/ProgramState.h"
#include "wizard/frmPatchwell.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 1;

/// The handler that was in place before the application object was made.
QtMessageHandler previousHandler = nullptr;

/// While the application object opens the display: Qt's fatal message, when no
/// display can be opened, ends the program with a message and status 1 instead
/// of a core dump.
void WhileOpeningTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "Patchwell: no display could be opened for Patchwell's window (%s).\n",
                 display.isEmpty() ? "DISPLAY is not set" : ("DISPLAY is \"" + display + "\"").constData());
    std::fflush(stderr);
    std::_Exit(kNoDisplay);
}

/// The wizard, as a start without options runs it.
int RunWizard(int& argc, char** argv)
{
    previousHandler = qInstallMessageHandler(WhileOpeningTheDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QStringLiteral("Patchwell"));
    QApplication::setStyle(new patchwell::FormStyle);
    patchwell::programState().strAppPath = QCoreApplication::applicationDirPath();

    patchwell::frmPatchwell form;
    if (!form.Form_Load())
        return 1;
    return QApplication::exec();
}

/// The folder of the running program, before there is an application object.
QString ProgramFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Patchwell checks the vendor's server for updates of Quorvane and installs them.\n"
                       "Without an option it opens its wizard."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show Patchwell's version and end."));
    const QCommandLineOption scheduled(
        QStringLiteral("scheduled"),
        QStringLiteral("Check for an update when the schedule chosen in the configuration asks for one, without a "
                       "window; open the wizard only when there is something newer, or an update waits to be "
                       "installed."));
    parser.addOptions({help, version, scheduled});
    const bool parsed = parser.parse(arguments);
    // Qt's own first line names no program before there is an application object.
    QString usage = parser.helpText();
    usage = QStringLiteral("Usage: patchwell [options]") + usage.mid(usage.indexOf(QLatin1Char('\n')));

    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString problem = parsed ? QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first()
                                       : parser.errorText();
        std::fprintf(stderr, "patchwell: %s\n%s", qPrintable(problem), qPrintable(usage));
        return kUsageError;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(usage), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("Patchwell %s\n", PATCHWELL_VERSION);
        return 0;
    }

    // One run at a time: a scheduled check gives way to any other run. The
    // wizard opens whether or not it gets the locks, and holds them while it is
    // open when it does.
    using patchwell::RunLock;
    const RunLock lock = RunLock::Take();
    if (parser.isSet(scheduled)) {
        patchwell::programState().strAppPath = ProgramFolder();
        const patchwell::ScheduledOutcome outcome = patchwell::RunScheduledCheck(lock);
        if (!outcome.openWizard)
            return outcome.exitCode;
        return RunWizard(argc, argv);
    }
    const RunLock wizardLock = RunLock::Take(RunLock::Kind::Wizard);
    return RunWizard(argc, argv);
}
