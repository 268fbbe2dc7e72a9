/*
 * Fetches a detached signature file into memory, capped at kMaxSignatureFileSize, while keeping
 * the block-by-block progress of that small transfer away from the window's observer. Only
 * keep-alive and cancel reach the real observer.
 */
#include "update/SignatureFetch.h"

#include "ftp/MemorySink.h"
#include "update/MinisignSignature.h"

namespace patchwell {
namespace {

/// Passes on only the keeping alive and the stop of the download's observer.
class QuietObserver : public DownloadObserver {
public:
    explicit QuietObserver(DownloadObserver& observer)
        : observer_(observer)
    {}
    // Only these two calls reach the wrapped observer; notifications not overridden here are not
    // passed on to it.
    void KeepAlive() override { observer_.KeepAlive(); }
    bool CancelRequested() const override { return observer_.CancelRequested(); }

private:
    DownloadObserver& observer_;
};

} // namespace

DownloadResult FetchSignature(FtpConnection* hConnect, const QString& strName, QByteArray& text,
                              DownloadObserver& observer)
{
    MemorySink sink(kMaxSignatureFileSize, QStringLiteral("the signature file"));
    QuietObserver quiet(observer);
    const DownloadResult result = DownloadFile(hConnect, strName, 0, 1, sink, quiet);
    // On any failure the partial bytes are dropped, so a caller never holds a truncated signature.
    text = result ? sink.bytes() : QByteArray();
    return result;
}

} // namespace patchwell
