#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

/// A minisign key pair made by the minisign tool itself (Debian's `minisign`),
/// without a password, in a folder of the test's: the vendor's side of signed
/// updates. Signatures are made by the same tool.
class MinisignKey {
public:
    /// Makes NAME.pub and NAME.key in `folder`.
    MinisignKey(const QString& folder, const QString& name)
        : publicKeyFile_(folder + "/" + name + ".pub")
        , secretKeyFile_(folder + "/" + name + ".key")
    {
        EXPECT_TRUE(run({"-G", "-W", "-f", "-p", publicKeyFile_, "-s", secretKeyFile_}));
    }

    const QString& publicKeyFile() const { return publicKeyFile_; }
    const QString& secretKeyFile() const { return secretKeyFile_; }

    /// The base64 line of the public key file, as the defaults file carries it.
    QString publicKey() const
    {
        QFile file(publicKeyFile_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        return lines.size() > 1 ? QString::fromLatin1(lines[1].trimmed()) : QString();
    }

    struct SignOptions {
        QString signatureFile;  ///< default: the file's name + ".minisig"
        bool legacy = false;    ///< minisign's legacy form (the file itself signed)
        QString trustedComment; ///< default: minisign's own
    };

    /// Signs `file`; true when minisign succeeded.
    bool sign(const QString& file, const SignOptions& options) const
    {
        QStringList arguments{"-S", "-s", secretKeyFile_, "-m", file};
        if (!options.signatureFile.isEmpty())
            arguments << "-x" << options.signatureFile;
        if (options.legacy)
            arguments << "-l";
        if (!options.trustedComment.isEmpty())
            arguments << "-t" << options.trustedComment;
        return run(arguments);
    }
    bool sign(const QString& file) const { return sign(file, SignOptions{}); }

private:
    static bool run(const QStringList& arguments)
    {
        QProcess minisign;
        minisign.setProcessChannelMode(QProcess::MergedChannels);
        minisign.start(QStringLiteral("minisign"), arguments);
        minisign.closeWriteChannel();
        if (!minisign.waitForFinished(60000) || minisign.exitStatus() != QProcess::NormalExit
            || minisign.exitCode() != 0) {
            ADD_FAILURE() << "minisign " << arguments.join(' ').toStdString()
                          << " failed: " << minisign.errorString().toStdString() << " "
                          << minisign.readAll().toStdString();
            return false;
        }
        return true;
    }

    QString publicKeyFile_;
    QString secretKeyFile_;
};
