#pragma once

#include "common/TempFolder.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

/// Something that may stand where a settings file or an update descriptor is
/// expected, and that must be refused at once rather than read or waited on.
struct HostileFile {
    const char* what;
    QString path;
    QString reason; // the whole refusal, as the reader gives it
};

/// Makes one of each kind in `folder`: named pipes (also behind a link), a
/// folder, a socket, a device, a sparse 1 TiB file, a file one byte over the
/// 16 MiB limit, and a file whose size says 0 but that reads on past the limit
/// (a link to /proc/self/pagemap, whose bytes never end before the limit).
/// Call through ASSERT_NO_FATAL_FAILURE.
inline void MakeHostileFiles(const TempFolder& folder, std::vector<HostileFile>& files)
{
    const auto path = [&](const char* name) { return folder.file(name); };
    const auto native = [&](const char* name) { return QFile::encodeName(path(name)).toStdString(); };

    ASSERT_EQ(::mkfifo(native("pipe.ini").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(native("pipe.ini").c_str(), native("link-to-pipe.ini").c_str()), 0);
    ASSERT_EQ(::mkdir(native("folder.ini").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/dev/null", native("device.ini").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/pagemap", native("growing.ini").c_str()), 0);
    ASSERT_TRUE(QFile::exists("/proc/self/pagemap"));
    {
        const int fd = ::open(native("sparse.ini").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0) << "a sparse 1 TiB file";
        ::close(fd);
    }
    {
        const int fd = ::open(native("over-limit.ini").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 16 * 1024 * 1024 + 1), 0);
        ::close(fd);
    }
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = native("socket.ini");
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    const QString notAFile = QStringLiteral(", not an ordinary file");
    files = {
        {"a named pipe", path("pipe.ini"), path("pipe.ini") + " is a named pipe" + notAFile},
        {"a link to a named pipe", path("link-to-pipe.ini"), path("link-to-pipe.ini") + " is a named pipe" + notAFile},
        {"a folder", path("folder.ini"), path("folder.ini") + " is a folder" + notAFile},
        {"a socket", path("socket.ini"), path("socket.ini") + " is a socket" + notAFile},
        {"a device", path("device.ini"), path("device.ini") + " is a device" + notAFile},
        {"a sparse 1 TiB file", path("sparse.ini"),
         path("sparse.ini") + " is larger than 16 MiB (1099511627776 bytes)"},
        {"one byte over the limit", path("over-limit.ini"),
         path("over-limit.ini") + " is larger than 16 MiB (16777217 bytes)"},
        {"a file that grows past the limit while it is read", path("growing.ini"),
         path("growing.ini") + " grew past 16 MiB while it was read"},
    };
}

/// The named pipes that MakeHostileFiles() makes, for ReturnsWithin().
inline QStringList HostileFifos(const TempFolder& folder)
{
    return {folder.file("pipe.ini")};
}
