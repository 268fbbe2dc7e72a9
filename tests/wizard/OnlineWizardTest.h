#pragma once

#include "settings/modINI.h"
#include "wizard/TransferFrame.h"

#include "WizardTestSupport.h"
#include "common/FtpServer.h"
#include "common/Wait.h"

#include <QFileInfo>

#include <functional>
#include <memory>

inline const std::string kUpdate = "#!/bin/sh\necho the Quorvane 3.30 updater\n";

/// A wizard whose settings point at a real FTP server on loopback, serving
/// the files of `serverRoot`.
class OnlineWizardTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        install.writeText("Quorvane/Client.ini", "[Registration]\nParentDataPath=" + install.dataFolder().toStdString()
                                                     + "\nVersionNumber=3.25\n");
        ASSERT_TRUE(QDir().mkpath(install.folder.file("Quorvane/Data/Update")));
    }

    /// Starts the server on the files served so far.
    void startServer(const FtpServer::Options& options = {})
    {
        server = std::make_unique<FtpServer>(serverRoot.path(), options);
    }

    void serve(const QString& name, const std::string& bytes)
    {
        QDir().mkpath(QFileInfo(serverRoot.file(name)).path());
        serverRoot.write(name, bytes);
    }

    /// The settings file in use, pointing at the server.
    void settings(const std::string& extra = "FILES1=Updates/setup.run\nPATH1=~~/Update/setup.run\n",
                  const std::string& showWizard = "0")
    {
        const std::string host = server ? server->host().toStdString() : "127.0.0.1:1";
        install.writeText("Patchwell/Patchwell.ini",
                          "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=" + showWizard + "\nHOST=" + host
                              + "\nUSER=quorvane\nPASS=" + patchwell::ScrambleText("s3cret pass").toStdString() + "\n"
                              + extra);
    }

    /// From the welcome page through the connecting page.
    void connect()
    {
        ASSERT_NO_FATAL_FAILURE(startOnPage1());
        ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_NO_FATAL_FAILURE(next());
    }

    /// Next on the connected page: the update check, until it leaves Finish.
    void check()
    {
        ASSERT_EQ(label("lblCaption")->text(), "You are conected to the Quorvane Patchwell Server.");
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return form->runState().intMaxPage >= 4 && button("cmdNext")->isEnabled()
                       && button("cmdNext")->text() == "Finish";
            },
            20000));
    }

    QString data(const QString& name) const { return "Quorvane/Data/" + name; }

    /// The run goes on inside the click on Next: `action` is done from a timer,
    /// once, as soon as the update file's download shows its progress.
    void duringTheUpdateDownload(std::function<void()> action)
    {
        auto* timer = new QTimer(form.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, form.get(), [this, timer, action] {
            const patchwell::TransferFrame& frame = form->transferFrame();
            if (frame.isVisible() && frame.title().contains("SETUP.RUN") && !frame.Lbl_FileSize()->text().isEmpty()) {
                timer->stop();
                action();
            }
        });
        timer->start();
    }

    TempFolder serverRoot;
    std::unique_ptr<FtpServer> server;
};
