#pragma once

#include <QString>

/// Starting another program and leaving it to run on its own.
namespace patchwell {

/// Starts the program file `strProgram` as a new, detached process: the path is
/// the program itself, with no arguments and no shell, so blanks in it are part
/// of the name and nothing in it is read as a command. A relative path is taken
/// from the current folder, never looked up on PATH. Patchwell does not wait for
/// the program. The process inherits the current folder and the environment.
///
/// Before starting, the path must name an existing regular file that this user
/// may execute.
struct ProgramStart {
    bool ok = false;
    /// Why the program did not start: a phrase such as "the file does not exist".
    QString reason;
    explicit operator bool() const { return ok; }
};

/// Starts `strProgram` as said above; true once the program runs.
ProgramStart StartProgram(const QString& strProgram);

} // namespace patchwell
