/*
 * Builds the help for the three ways the start-up can fail: no program folder in win.ini, no data
 * folder in Client.ini, or no usable defaults file. Each function first works out a short clause
 * saying what it found. That clause goes into a summary for standard error and into longer details
 * that say where Patchwell looked and what to do. Both Quorvane searches end their details with
 * the same lookup description. Apart from the WINDIR test, the only thing looked up is whether a
 * file exists.
 */
#include "settings/StartUpHelp.h"

#include <QFileInfo>

namespace patchwell {
namespace {

/// How Patchwell finds Quorvane, the same in every message about it. The
/// details' box wraps the lines; each paragraph is one line.
QString LookupOrder()
{
    // It ends with a line feed, and both callers place it last in their details.
    return QStringLiteral(
        "How Patchwell finds Quorvane: the file win.ini in the Windows folder (the folder that WINDIR "
        "names, else ~/.local/share/patchwell/windows) names Quorvane's program folder in section "
        "[Quorvane], key ProgramPath. Client.ini in that program folder names Quorvane's data folder "
        "in section [Registration], key ParentDataPath, and the version installed, key "
        "VersionNumber.\n");
}

QString WindowsFolderSource()
{
    // Tells only whether WINDIR is set, not its value, since the callers already print the folder
    // that was used.
    return qEnvironmentVariableIsSet("WINDIR") ? QStringLiteral(" (from WINDIR)")
                                               : QStringLiteral(" (WINDIR is not set)");
}

} // namespace

StartUpHelp ProgramFolderHelp(const QString& windowsFolder, const QString& programFolder)
{
    const QString winIni = windowsFolder + QStringLiteral("/win.ini");
    // With an empty ProgramPath, an existing win.ini means the key gave nothing, and a missing
    // win.ini means the file itself is absent. With a non-empty path, the existence or length test
    // failed: for example, ProgramPath=/qv takes this clause even if /qv exists, because it has
    // only 3 characters.
    const QString found = programFolder.isEmpty()
                              ? (QFileInfo::exists(winIni) ? QStringLiteral("no ProgramPath was found there")
                                                           : QStringLiteral("that file does not exist"))
                              : QStringLiteral("it names \"") + programFolder
                                    + QStringLiteral("\", which is not an existing folder of at least 4 characters");
    StartUpHelp help;
    // Two lines joined by a line feed: what was read and found, then which Windows folder was used
    // and how to change it.
    help.summary =
        QStringLiteral("Quorvane's program folder is read from the key ProgramPath of section [Quorvane] in ") + winIni
        + QStringLiteral(", and ") + found + QStringLiteral(".\nThe Windows folder is ") + windowsFolder
        + WindowsFolderSource()
        + QStringLiteral("; set WINDIR to the folder whose win.ini names Quorvane's program folder.");
    // Repeats the summary's facts, then offers two remedies: add the [Quorvane] section to that
    // win.ini, or start with WINDIR set to another Windows folder.
    help.details = QStringLiteral("Where Patchwell looked: the Windows folder ") + windowsFolder + WindowsFolderSource()
                   + QStringLiteral(", and in it ") + winIni + QStringLiteral(", section [Quorvane], key ProgramPath: ")
                   + found
                   + QStringLiteral(".\n\nWhat to do: Quorvane's installation records its program folder there. If "
                                    "Quorvane is installed, add these two lines to ")
                   + winIni
                   + QStringLiteral(", with the folder that holds Quorvane's Client.ini:\n"
                                    "[Quorvane]\n"
                                    "ProgramPath=/path/to/Quorvane\n\n"
                                    "Or start Patchwell with WINDIR set to a Windows folder whose win.ini names "
                                    "Quorvane's program folder. Reinstalling Patchwell does not change where it "
                                    "looks.\n\n")
                   + LookupOrder();
    return help;
}

StartUpHelp DataFolderHelp(const QString& clientIni, const QString& dataFolder)
{
    // The missing file is tested first, so an empty value read from a Client.ini that does not
    // exist is reported as the missing file, not as a missing key. A non-empty value failed either
    // the existence test or the rebuild as an absolute path.
    const QString found = !QFileInfo::exists(clientIni) ? QStringLiteral("that file does not exist")
                          : dataFolder.isEmpty()
                              ? QStringLiteral("no ParentDataPath was found there")
                              : QStringLiteral("it names \"") + dataFolder
                                    + QStringLiteral("\", which does not exist or is not an absolute path");
    StartUpHelp help;
    help.summary =
        QStringLiteral("Quorvane's data folder is read from the key ParentDataPath of section [Registration] in ")
        + clientIni + QStringLiteral(", and ") + found + QStringLiteral(".");
    help.details = QStringLiteral("Where Patchwell looked: ") + clientIni
                   + QStringLiteral(", section [Registration], key ParentDataPath: ") + found
                   + QStringLiteral(".\n\nWhat to do: Client.ini belongs to Quorvane, which writes it when it is "
                                    "installed. Make sure that it names Quorvane's data folder, an existing folder "
                                    "given by its full path:\n"
                                    "[Registration]\n"
                                    "ParentDataPath=/path/to/Quorvane/Data\n"
                                    "VersionNumber=3.25\n\n"
                                    "If that folder is not Quorvane's program folder, correct ProgramPath in win.ini "
                                    "instead. Reinstalling Patchwell does not change where it looks.\n\n")
                   + LookupOrder();
    return help;
}

StartUpHelp DefaultsHelp(const QString& defaultsFile, bool namedByInstallation)
{
    // Only existence is tested. An existing file that reaches here is reported as lacking
    // SEECONFIG 1 or 0, which is the test its caller applies.
    const QString found = QFileInfo::exists(defaultsFile)
                              ? QStringLiteral("its section [Patchwell] has no SEECONFIG of 1 or 0")
                              : QStringLiteral("the file does not exist");
    StartUpHelp help;
    help.summary = QStringLiteral("the default settings are read from ") + defaultsFile + QStringLiteral(", and ")
                   + found + QStringLiteral(".");
    // The details explain what the defaults hold and end at "What to do: ", which one of the two
    // branches below completes.
    help.details = QStringLiteral("Where Patchwell looked: ") + defaultsFile + QStringLiteral(": ") + found
                   + QStringLiteral(".\n\nThe default settings hold each user's starting settings and the settings "
                                    "that only the vendor makes, such as the key that updates must be signed "
                                    "with.\n\nWhat to do: ");
    // A file named by the installation belongs to the package, so the remedy is a package
    // reinstall that puts back a deleted configuration file, then setting the vendor's keys again.
    if (namedByInstallation) {
        help.details += QStringLiteral("this is the administrator's file of the Patchwell package. An administrator "
                                       "can put back the file that the package installed with\n"
                                       "sudo apt-get install --reinstall -o Dpkg::Options::=--force-confmiss "
                                       "patchwell\n"
                                       "and then set the vendor's server and key in it again (patchwell-ini set).");
    } else {
        // Otherwise the file is expected at defaultsFile, beside the program.
        help.details += QStringLiteral("put the installation's PatchwellDefaults.ini, with SEECONFIG=1 in its "
                                       "section [Patchwell], at ")
                        + defaultsFile + QStringLiteral(".");
    }
    return help;
}

} // namespace patchwell
