/*
 * Gets a password from one of three places, tried in this order: an environment variable, the
 * terminal with echo switched off, or one line of standard input when that is not a terminal.
 */
#include "Password.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace patchwell::publish {

namespace {

/// Switches the terminal's echo off while it lives.
class EchoOff {
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH discards input not yet read, so characters typed ahead do not become part
            // of the password. active_ tells the destructor whether there are settings to restore.
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

std::optional<std::string> ReadLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::string> ReadPassword(const char* variable, const std::string& prompt)
{
    if (const char* value = std::getenv(variable))
        return std::string(value);
    if (!::isatty(STDIN_FILENO))
        return ReadLine();
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    std::optional<std::string> line;
    {
        const EchoOff quiet;
        line = ReadLine();
    }
    std::fputc('\n', stderr);
    return line;
}

} // namespace patchwell::publish
