#pragma once

#include "ftp/FtpDownload.h"

#include <QByteArray>
#include <QString>

namespace patchwell {

/// Keeps a small download in memory, up to a limit: a file that grows past it
/// is refused the moment it does, whatever the server announced.
class MemorySink : public DownloadSink {
public:
    /// `what` names the file in the refusal ("the signature file").
    MemorySink(qsizetype limit, QString what)
        : limit_(limit)
        , what_(std::move(what))
    {}

    Result<void> Write(std::string_view bytes) override
    {
        if (bytes_.size() + static_cast<qsizetype>(bytes.size()) > limit_)
            return Result<void>::Failed(QStringLiteral("%1 is larger than %2 bytes").arg(what_).arg(limit_));
        bytes_.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return Result<void>::Done();
    }

    const QByteArray& bytes() const { return bytes_; }

private:
    qsizetype limit_;
    QString what_;
    QByteArray bytes_;
};

} // namespace patchwell
