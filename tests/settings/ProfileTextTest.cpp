#include "settings/ProfileText.h"

#include "common/HostileFiles.h"
#include "common/ReturnsWithin.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

using namespace std::chrono_literals;

/// WINDIR set to a folder for the test's life.
class WindowsFolderAt {
public:
    explicit WindowsFolderAt(const QString& folder) { qputenv("WINDIR", QFile::encodeName(folder)); }
    ~WindowsFolderAt() { qunsetenv("WINDIR"); }
    WindowsFolderAt(const WindowsFolderAt&) = delete;
    WindowsFolderAt& operator=(const WindowsFolderAt&) = delete;
};

TEST(ProfileText, ReadsWinIniAndTheProductsIniFiles)
{
    TempFolder folder;
    folder.write("win.ini", "[Quorvane]\nProgramPath=/opt/quorvane\n");
    folder.write("Client.ini", "[Registration]\nVersionNumber= 3.25 \n");
    const WindowsFolderAt windows(folder.path());
    EXPECT_EQ(GetProfileString("quorvane", "programpath"), "/opt/quorvane");
    EXPECT_EQ(GetPrivateProfileString("Registration", "VersionNumber", folder.file("Client.ini")), "3.25");
    EXPECT_EQ(GetPrivateProfileString("Registration", "Missing", folder.file("Client.ini")), "");
    EXPECT_EQ(GetPrivateProfileString("Registration", "VersionNumber", folder.file("none.ini")), "");
}

// A pipe, a device, a huge file... in place of win.ini or Client.ini reads as
// empty at once, so the start-up goes on to its "not found" message.
TEST(ProfileText, AFileThatIsRefusedReadsAsEmptyAtOnce)
{
    TempFolder folder;
    std::vector<HostileFile> files;
    ASSERT_NO_FATAL_FAILURE(MakeHostileFiles(folder, files));
    int windows = 0;
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.what);
        const QString windowsFolder = folder.file("Windows" + QString::number(++windows));
        ASSERT_TRUE(QDir().mkdir(windowsFolder));
        ASSERT_TRUE(QFile::link(file.path, windowsFolder + "/win.ini"));
        const WindowsFolderAt at(windowsFolder);
        QString fromWinIni = "stale";
        QString fromClientIni = "stale";
        ASSERT_TRUE(ReturnsWithin(5s, HostileFifos(folder), [&] {
            fromWinIni = GetProfileString("Quorvane", "ProgramPath");
            fromClientIni = GetPrivateProfileString("Registration", "ParentDataPath", file.path);
        }));
        EXPECT_EQ(fromWinIni, "");
        EXPECT_EQ(fromClientIni, "");
    }
}

} // namespace
