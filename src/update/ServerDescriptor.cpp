/*
 * Checks a descriptor fetched from the server before anything uses it: whether its bytes read as
 * text with a version that begins with a number, and, for a signed descriptor, the length,
 * BLAKE2b-512 digest and expiry date it gives. Each reader turns malformed text into a Result
 * failure whose reason is a phrase about the descriptor ("it is empty", "its expiry date … is not
 * a date"), so that a caller can build one message from it.
 */
#include "update/ServerDescriptor.h"

#include "settings/NumberText.h"

namespace patchwell {
namespace {

/// Control characters that text files hold: tab, line feed, page feed,
/// carriage return, and the end-of-file mark of old editors.
bool IsTextControl(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == 0x1A;
}

} // namespace

QString UnreadableDescriptorReason(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("it is empty");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte below 0x20 that is not one of the text controls, or DEL (0x7F), refuses the
        // whole descriptor; bytes of 0x80 and above pass, so 8-bit and UTF-8 text are both
        // accepted.
        if ((byte < 0x20 && !IsTextControl(byte)) || byte == 0x7F)
            return QStringLiteral("it is not a text file");
    }
    // The version is parsed only after every byte has passed, so the INI reader only ever sees
    // text.
    const QString version = UpdateDescriptor::FromText(bytes).version;
    // An empty version gets its own reason, apart from one that is present but does not begin with
    // a number.
    if (!LeadingNumber(version))
        return version.isEmpty() ? QStringLiteral("it gives no version")
                                 : QStringLiteral("its version \"%1\" is not a number").arg(version);
    return {};
}

Result<UpdateBinding> ReadUpdateBinding(const UpdateDescriptor& descriptor)
{
    const QString size = descriptor.updateSize.trimmed();
    // Only plain decimal digits count: a sign, a decimal point, an exponent, a blank inside or an
    // empty value all make the size missing.
    bool isNumber = !size.isEmpty();
    for (const QChar c : size)
        isNumber = isNumber && c >= u'0' && c <= u'9';
    UpdateBinding binding;
    // At most 18 digits always fit in a signed 64-bit integer (below about 9.2 × 10^18), so
    // toLongLong cannot overflow; a 19-digit value is refused instead. Example: "1048576" gives
    // 1048576, while "-5" or "1e6" give -1 and fail.
    binding.size = isNumber && size.size() <= 18 ? size.toLongLong() : -1;
    if (binding.size < 0)
        return Result<UpdateBinding>::Failed(
            QStringLiteral("the update information gives no length for it (%1)").arg(descriptor::kUpdateSize));
    // A digest that ParseBlake2bText cannot read counts as no digest, and the binding fails even
    // when the size was good.
    const std::optional<Blake2bDigest> digest = ParseBlake2bText(descriptor.updateBlake2b);
    if (!digest)
        return Result<UpdateBinding>::Failed(
            QStringLiteral("the update information gives no BLAKE2b-512 digest for it (%1)")
                .arg(descriptor::kUpdateBlake2b));
    binding.digest = *digest;
    return Result<UpdateBinding>::Done(binding);
}

Result<std::optional<QDate>> ReadExpiry(const UpdateDescriptor& descriptor)
{
    using Read = Result<std::optional<QDate>>;
    const QString text = descriptor.expires.trimmed();
    if (text.isEmpty())
        return Read::Done(std::nullopt);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Both must hold: a real calendar date (so 2026-02-30 fails) and exactly ten characters, so
    // anything Qt accepts beyond the YYYY-MM-DD form is refused.
    if (!date.isValid() || text.size() != 10)
        return Read::Failed(QStringLiteral("its expiry date \"%1\" is not a date in the form YYYY-MM-DD").arg(text));
    return Read::Done(date);
}

} // namespace patchwell
