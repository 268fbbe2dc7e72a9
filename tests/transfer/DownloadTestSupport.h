/*
 * Builds, for each download test, a fixed-size window holding a real transfer frame, a progress
 * object made from that frame, and an FTP session that tests open through connectTo before calling
 * download. download passes the session's connection handle, a path in the local folder, the
 * expected size and the fixture's blnDownloading flag to GetFiles. TearDown closes the session
 * before the base class resets the program state.
 */
#pragma once

// What the download tests share: a remote and a local folder, a window with the
// real transfer frame, and an FTP session to connect.
#include "TransferTestSupport.h"

#include "common/FtpServer.h"
#include "transfer/TransferFrame.h"
#include "transfer/TransferProgress.h"
#include "transfer/modFTP.h"

#include <QRandomGenerator>
#include <QWidget>

#include <memory>
#include <string>

// The generator is seeded, so the same seed and size always give the same bytes, each drawn from 0
// to 255.
inline std::string randomBytes(std::size_t size, quint32 seed)
{
    QRandomGenerator generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

class DownloadTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        window.setFixedSize(462, 276);
        // The window is the frame's Qt parent and deletes it. The progress object is built from
        // the frame, so the frame must exist first.
        frame = new patchwell::TransferFrame(&window);
        progress = std::make_unique<patchwell::TransferProgress>(*frame);
        frame->setVisible(true);
    }

    void TearDown() override
    {
        session.Close();
        TransferTest::TearDown();
    }

    void connectTo(const FtpServer& server, const patchwell::FtpTimeouts& timeouts = {})
    {
        session.hInternet = patchwell::InternetSession::Open(timeouts);
        // A failed ASSERT here only returns from connectTo. The calling test keeps running, so it
        // should not use the session after a failed connect.
        ASSERT_NE(session.hInternet, nullptr);
        session.hConnect = session.hInternet->Connect(server.host(), server.options().user, server.options().password);
        ASSERT_NE(session.hConnect, nullptr) << session.hInternet->LastError().toStdString();
    }

    patchwell::DownloadResult download(const QString& strFile, const QString& localName, std::int32_t size)
    {
        return patchwell::GetFiles(session.hConnect.get(), strFile, local.file(localName), size, 1, *progress,
                                   blnDownloading);
    }

    static std::int32_t sizeOf(const std::string& bytes) { return static_cast<std::int32_t>(bytes.size()); }

    TempFolder remote;
    TempFolder local;
    QWidget window;
    patchwell::TransferFrame* frame = nullptr;
    std::unique_ptr<patchwell::TransferProgress> progress;
    patchwell::FtpSession session;
    bool blnDownloading = false;
};
