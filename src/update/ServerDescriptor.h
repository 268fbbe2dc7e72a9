#pragma once

#include "platform/Result.h"
#include "update/Blake2b.h"
#include "update/UpdateDescriptor.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

/// What the update run asks of the descriptor that the server sends before it
/// uses any of it: that it can be read as a descriptor at all, and, when it is
/// signed, what it vouches for.
namespace patchwell {

/// A descriptor is a few hundred bytes; the download of a longer one stops the
/// moment it passes this.
inline constexpr qsizetype kMaxDescriptorSize = 64 * 1024;

/// Why `bytes` cannot be read as a descriptor: it is empty, it holds bytes that
/// no text holds (NUL and control characters other than tabs, line and page
/// ends), or its `Version` does not begin with a number. Empty when it can.
QString UnreadableDescriptorReason(const QByteArray& bytes);

/// The update file that a signed descriptor vouches for.
struct UpdateBinding {
    std::int64_t size = 0;  ///< `UpdateSize`
    Blake2bDigest digest{}; ///< `UpdateBlake2b`
};

/// The length and digest that `descriptor` gives for the update file; fails,
/// with the reason, when either is missing or malformed.
Result<UpdateBinding> ReadUpdateBinding(const UpdateDescriptor& descriptor);

/// The date of the descriptor's `Expires` (an ISO 8601 date, YYYY-MM-DD);
/// nothing when it has none; fails, with the reason, when it is not a date.
Result<std::optional<QDate>> ReadExpiry(const UpdateDescriptor& descriptor);

} // namespace patchwell
