#pragma once

#include "common/LoopbackPort.h"

// What the transfer tests share: a clean program state, a settings file for the
// connect, and message boxes answered and recorded instead of shown.
#include "common/MessageBoxes.h"
#include "common/TempFolder.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"

#include <QList>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/// Each test starts from the program state as the program starts.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { patchwell::programState() = patchwell::ProgramState{}; }
    void TearDown() override { patchwell::programState() = patchwell::ProgramState{}; }

    /// Writes the settings file "Patchwell.ini" in `folder`, as the configuration
    /// dialog stores it (the password scrambled), and makes it the one in use.
    static void useSettings(const TempFolder& folder, const QString& host, const QString& user, const QString& password)
    {
        patchwell::programState().strAppPath = folder.path();
        patchwell::programState().strSettingsFile = QStringLiteral("/Patchwell.ini");
        const QString text = QStringLiteral("[Patchwell]\nHOST=%1\nUSER=%2\nPASS=%3\n")
                                 .arg(host, user, patchwell::ScrambleText(password));
        folder.write("Patchwell.ini", text.toLatin1().toStdString());
    }
};

/// A loopback port that accepts connections (the system completes them) but
/// never says a word: a server that has hung.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};
