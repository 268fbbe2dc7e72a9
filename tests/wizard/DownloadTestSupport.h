/*
 * Gives each download test a fixed-size window holding the real transfer frame, a TransferProgress
 * drawing on that frame, and a TransferWatch that joins the progress to the run flags, plus remote
 * and local folders and one FTP session. A test writes files into remote, starts an FtpServer on
 * that folder, opens the session with connectTo, and then calls download. download hands the
 * session's connection, the local path and the expected size to GetFiles. TearDown closes the
 * session before the base class tears down.
 */
#pragma once

// What the download tests share: a remote and a local folder, a window with the
// real transfer frame, and an FTP session to connect.
#include "TransferTestSupport.h"

#include "common/FtpServer.h"
#include "ftp/FtpSession.h"
#include "update/GetFiles.h"
#include "wizard/RunState.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"
#include "wizard/TransferWatch.h"

#include <QRandomGenerator>
#include <QWidget>

#include <memory>
#include <string>

// The same seed always gives the same bytes, so a failing case reruns with identical content; each
// byte is drawn from 0 to 255.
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
        // The window owns the frame, so the fixture keeps only a plain pointer to it.
        frame = new patchwell::TransferFrame(&window);
        progress = std::make_unique<patchwell::TransferProgress>(*frame);
        watch = std::make_unique<patchwell::TransferWatch>(*progress, run);
        frame->setVisible(true);
    }

    void TearDown() override
    {
        session.Close();
        TransferTest::TearDown();
    }

    void connectTo(const FtpServer& server, const patchwell::FtpTimeouts& timeouts = {})
    {
        const patchwell::Result<void> opened =
            session.Open(server.host(), server.options().user, server.options().password, {}, timeouts);
        // A failed ASSERT here ends only this helper, so a test that must stop on it wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(opened) << opened.reason();
    }

    patchwell::DownloadResult download(const QString& strFile, const QString& localName, std::int32_t size)
    {
        return patchwell::GetFiles(session.hConnect.get(), strFile, local.file(localName), size, 1, *watch);
    }

    static std::int32_t sizeOf(const std::string& bytes) { return static_cast<std::int32_t>(bytes.size()); }

    TempFolder remote;
    TempFolder local;
    QWidget window;
    patchwell::TransferFrame* frame = nullptr;
    // Members are destroyed in reverse order: watch first, then run and progress, which it refers
    // to, then the window and with it the frame that progress draws on. Reordering these members
    // could leave one holding a dangling reference.
    std::unique_ptr<patchwell::TransferProgress> progress;
    /// The window's run state: its download and cancel flags.
    patchwell::RunState run;
    std::unique_ptr<patchwell::TransferWatch> watch;
    patchwell::FtpSession session;
};
