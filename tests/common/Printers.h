#pragma once

// How GoogleTest prints the program's values in a failed assertion: text as
// text, not as a dump of bytes. Every test program includes this first (see
// tests/CMakeLists.txt).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <iterator>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << text;
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

// Text compared with a QString or a QByteArray (a literal, most often) is
// printed as text too; GoogleTest prints it as a pointer unless the other side
// is a std::string.
#include <gtest/gtest-printers.h>

namespace testing::internal {

template <> class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* value) { return PrintToString(std::string(value ? value : "(null)")); }
};

template <> class FormatForComparison<char*, QString> : public FormatForComparison<const char*, QString> {};

template <> class FormatForComparison<const char*, QByteArray> : public FormatForComparison<const char*, QString> {};

template <> class FormatForComparison<char*, QByteArray> : public FormatForComparison<const char*, QString> {};

} // namespace testing::internal

inline std::ostream& operator<<(std::ostream& out, const QStringList& list)
{
    out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        out << (i == 0 ? "" : ", ") << list.at(i);
    return out << '}';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << list;
}

// The outcomes of a download, a decision and an update run, by name.
#include "common/RunEndNames.h"
#include "ftp/DownloadResult.h"
#include "update/UpdateDecision.h"
#include "update/UpdateRunEnd.h"

namespace patchwell {

inline const char* NameOf(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Complete:
        return "Complete";
    case DownloadOutcome::Cancelled:
        return "Cancelled";
    case DownloadOutcome::RemoteFailed:
        return "RemoteFailed";
    case DownloadOutcome::LocalFailed:
        return "LocalFailed";
    }
    return "?";
}

inline void PrintTo(DownloadOutcome outcome, std::ostream* out)
{
    *out << NameOf(outcome);
}

inline void PrintTo(const DownloadResult& result, std::ostream* out)
{
    *out << NameOf(result.outcome) << " after " << result.bytesReceived << " bytes";
    if (!result.reason.isEmpty())
        *out << ": " << result.reason;
}

inline void PrintTo(UpdateChoice choice, std::ostream* out)
{
    switch (choice) {
    case UpdateChoice::NothingNewer:
        *out << "NothingNewer";
        return;
    case UpdateChoice::Newer:
        *out << "Newer";
        return;
    case UpdateChoice::FileMissing:
        *out << "FileMissing";
        return;
    case UpdateChoice::NewMajor:
        *out << "NewMajor";
        return;
    case UpdateChoice::Expired:
        *out << "Expired";
        return;
    case UpdateChoice::OlderThanAccepted:
        *out << "OlderThanAccepted";
        return;
    }
}

inline void PrintTo(UpdateRunEnd::Kind kind, std::ostream* out)
{
    *out << NameOf(kind);
}

inline void PrintTo(const UpdateRunEnd& end, std::ostream* out)
{
    PrintTo(end.kind, out);
    *out << " (" << end.fileCount << " files";
    if (!end.name.isEmpty())
        *out << ", " << end.name;
    if (!end.reason.isEmpty())
        *out << ": " << end.reason;
    *out << ')';
}

} // namespace patchwell
