#include "transfer/SignatureFetch.h"

#include "transfer/MinisignSignature.h"

#include <array>

namespace patchwell {

SignatureFetch FetchSignature(FtpConnection* hConnect, const QString& strName, FtpFile::WaitHook keepWaiting)
{
    SignatureFetch fetch;
    std::unique_ptr<FtpFile> remote =
        hConnect != nullptr ? hConnect->OpenFile(strName, FtpTransferType::Binary) : nullptr;
    if (!remote) {
        fetch.reason = QStringLiteral("the connection to the server cannot start a transfer");
        return fetch;
    }
    bool stopped = false;
    remote->SetWaitHook([&stopped, &keepWaiting] {
        stopped = keepWaiting && !keepWaiting();
        return !stopped;
    });

    std::array<char, 1024> block{};
    for (;;) {
        std::uint32_t count = 0;
        if (!remote->Read(block.data(), static_cast<std::uint32_t>(block.size()), count)) {
            if (stopped) {
                fetch.outcome = SignatureFetch::Outcome::Cancelled;
            } else {
                fetch.reason = remote->LastError();
            }
            fetch.text.clear();
            return fetch;
        }
        if (count == 0)
            break;
        if (fetch.text.size() + count > kMaxSignatureFileSize) {
            fetch.text.clear();
            fetch.reason = QStringLiteral("the signature file is larger than %1 bytes").arg(kMaxSignatureFileSize);
            return fetch;
        }
        fetch.text.append(block.data(), static_cast<qsizetype>(count));
    }
    fetch.outcome = SignatureFetch::Outcome::Fetched;
    return fetch;
}

} // namespace patchwell
