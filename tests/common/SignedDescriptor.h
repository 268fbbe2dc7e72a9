#pragma once

// The vendor's side of a signed descriptor, made with Debian's own tools: the
// update's BLAKE2b-512 digest as b2sum prints it, and a descriptor that vouches
// for the update's length and digest.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <string>

/// The digest of `file` as `b2sum` prints it: 128 lower-case hexadecimal digits.
inline QString B2sum(const QString& file)
{
    QProcess b2sum;
    b2sum.start(QStringLiteral("b2sum"), {QStringLiteral("--"), file});
    if (!b2sum.waitForFinished(120000) || b2sum.exitCode() != 0) {
        ADD_FAILURE() << "b2sum " << file.toStdString() << " failed: " << b2sum.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(b2sum.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

/// The text of a descriptor of `version` that vouches for the update file
/// `update` (its UpdateSize and UpdateBlake2b), with `extra` lines after them.
inline std::string VouchingDescriptor(const std::string& version, const QString& update, const std::string& extra = {})
{
    return "[Version]\r\nVersion=" + version + "\r\nUpdateSize=" + std::to_string(QFileInfo(update).size())
           + "\r\nUpdateBlake2b=" + B2sum(update).toStdString() + "\r\n" + extra;
}
