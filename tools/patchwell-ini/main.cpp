// patchwell-ini: reads and writes Patchwell's INI files from the command line, for
// vendors and administrators who prepare settings files and update descriptors.

#include "platform/FileRead.h"
#include "settings/Latin1.h"
#include "settings/ProgramState.h"
#include "settings/modINI.h"
#include "update/VersionNumber.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace patchwell;

// Exit status for a wrong call, kept apart from 1, which main returns when a file cannot be read
// or written.
constexpr int kUsageError = 2;

// The help text states the 16 MiB limit in words, so the build stops if the read limit changes
// without it.
static_assert(kMaxWholeFileSize == 16 * 1024 * 1024, "the help text names the limit");

// Printed on standard error for a wrong call, and on standard output ahead of kHelp for --help.
const char* const kUsage = "Usage:\n"
                           "  patchwell-ini [--data-path DIR] get FILE SECTION KEY\n"
                           "  patchwell-ini [--data-path DIR] set FILE SECTION KEY VALUE\n"
                           "  patchwell-ini scramble TEXT\n"
                           "  patchwell-ini unscramble TEXT\n"
                           "  patchwell-ini version TEXT\n"
                           "  patchwell-ini --help\n";

const char* const kHelp = "Reads and writes Patchwell's INI files: the settings files Patchwell.ini and\n"
                          "PatchwellDefaults.ini, and the update descriptor Version.ini.\n"
                          "\n"
                          "  get FILE SECTION KEY        print the value as Patchwell reads it, then a\n"
                          "                              newline. Names match in any letter case; a\n"
                          "                              missing file, section or key prints an empty line.\n"
                          "                              Exits 1 with a message when FILE exists but is not\n"
                          "                              read: not an ordinary file (a folder, a named\n"
                          "                              pipe, a device), larger than 16 MiB, or unreadable.\n"
                          "                              Patchwell reads such a file as empty.\n"
                          "  set FILE SECTION KEY VALUE  store VALUE as Patchwell writes it. The file and\n"
                          "                              section are created when missing; every other line\n"
                          "                              stays as it was. Exits 1 with a message when the\n"
                          "                              file cannot be written.\n"
                          "  scramble TEXT               print TEXT in the stored form of the PASS setting.\n"
                          "  unscramble TEXT             print the plain text of a stored PASS value.\n"
                          "  version TEXT                print the number that Patchwell reads from a\n"
                          "                              version text (\"3.10\" prints 3.1).\n"
                          "\n"
                          "  --data-path DIR             the product's data folder (default: the current\n"
                          "                              folder). Keys whose names begin with PATH or\n"
                          "                              EXECFILES hold paths in it as \"~~/\" and the rest:\n"
                          "                              set stores a path under DIR that way, and get\n"
                          "                              prints it in full.\n"
                          "\n"
                          "Text is single-byte: every byte of a value is stored and printed unchanged.\n"
                          "Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a\n"
                          "wrong call.\n";

// Every wrong call ends here: the usage goes to standard error and the status is 2.
int usageError()
{
    std::fputs(kUsage, stderr);
    return kUsageError;
}

/// Prints text of the program's single-byte set exactly as stored, then a newline.
void printLine(const QString& text)
{
    // fwrite with the string's size writes every byte, including any zero byte that a printf of
    // the C string would cut short.
    const std::string bytes = latin1::toBytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

// Makes the folder absolute and ends it with one separator: "data" run from /home/u gives
// "/home/u/data/", and "/srv/p/" stays as it is.
QString dataPathFrom(const QString& folder)
{
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QString dataFolder = QDir::currentPath();
    std::vector<std::string> words;
    bool optionsEnded = false;
    // Options count only before "--"; after it every word, even "--help" or "--data-path", is
    // taken as a plain word.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (!optionsEnded && arg == "--data-path") {
            // "--data-path" as the last argument is a wrong call; when it is given twice, the
            // later folder wins.
            if (++i >= argc)
                return usageError();
            dataFolder = QFile::decodeName(argv[i]);
        } else if (!optionsEnded && arg.rfind("--", 0) == 0) {
            return usageError();
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        return usageError();

    // The commands take DIR from the shared program state, so it is set here, before any of them
    // runs.
    programState().strDataPath = dataPathFrom(dataFolder);
    const std::string& command = words.front();
    // Values are taken as single-byte text, one character per byte, while file names are decoded
    // with the local file-name encoding.
    const auto text = [&](std::size_t i) { return latin1::toText(words[i]); };
    const auto file = [&](std::size_t i) { return QFile::decodeName(QByteArray::fromStdString(words[i])); };

    // Each command is accepted only with its exact word count; any other count falls through to
    // the usage error at the end.
    if (command == "get" && words.size() == 4) {
        // A file that Patchwell would read as empty without telling is an error here.
        std::string bytes;
        // Reads the file first only to tell a missing file, which prints an empty line, from one
        // that exists but cannot be read; encodeName gives back the name's original bytes.
        const FileReadResult read = readWholeFile(QFile::encodeName(file(1)).toStdString(), bytes);
        if (!read && !read.missing) {
            std::fprintf(stderr, "patchwell-ini: %s\n", read.reason.c_str()); // the reason names the file
            return 1;
        }
        // ReadIni then reads the file again and returns the value, or empty text when the section
        // or key is missing.
        printLine(ReadIni(file(1), text(2), text(3)));
        return 0;
    }
    if (command == "set" && words.size() == 5) {
        const FileWriteResult result = StoreIniValue(file(1), text(2), text(3), text(4));
        if (!result) {
            // The key and file are printed as the raw bytes that were given, not as the decoded
            // text.
            std::fprintf(stderr, "patchwell-ini: cannot set %s in %s: %s\n", words[3].c_str(), words[1].c_str(),
                         result.reason.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "scramble" && words.size() == 2) {
        printLine(ScrambleText(text(1)));
        return 0;
    }
    if (command == "unscramble" && words.size() == 2) {
        printLine(UnscrambleText(text(1)));
        return 0;
    }
    if (command == "version" && words.size() == 2) {
        // Prints the number that Patchwell reads from a version text, so "3.10" gives 3.1.
        printLine(FormatVersionValue(VersionValue(text(1))));
        return 0;
    }
    // A known command with the wrong number of words also lands here.
    return usageError();
}
