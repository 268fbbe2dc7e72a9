// The program's command line, read before any window: without a display.
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CommandLine = InstalledProgramTest;

// withoutDisplay drops DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so each run here shows that
// options are answered before the program tries to open a window.
TEST_F(CommandLine, HelpVersionAndWrongOptionsNeedNoDisplay)
{
    const Ended help = RunToTheEnd(program(), {"--help"}, withoutDisplay());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: patchwell [options]\n")) << help.output;
    EXPECT_TRUE(help.output.contains("--scheduled")) << help.output;
    EXPECT_EQ(help.errors, "");
    // The short form must give the same help, byte for byte.
    EXPECT_EQ(RunToTheEnd(program(), {"-h"}, withoutDisplay()).output, help.output);

    const Ended version = RunToTheEnd(program(), {"--version"}, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0);
    // PATCHWELL_VERSION is a string literal, joined by the preprocessor with the literals around
    // it.
    EXPECT_EQ(version.output, "Patchwell " PATCHWELL_VERSION "\n");

    // An unknown long option, an unknown short one, a stray file name, an argument after
    // --scheduled and a value given to a flag: each ends with code 2, no standard output, and a
    // "patchwell: " message followed by the usage on standard error.
    for (const QStringList& wrong : {QStringList{"--no-such-option"}, QStringList{"-x"}, QStringList{"a-file.ini"},
                                     QStringList{"--scheduled", "now"}, QStringList{"--version=2"}}) {
        SCOPED_TRACE(qPrintable(wrong.join(' ')));
        const Ended ended = RunToTheEnd(program(), wrong, withoutDisplay());
        EXPECT_EQ(ended.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode, 2);
        EXPECT_EQ(ended.output, "");
        EXPECT_TRUE(ended.errors.startsWith("patchwell: ")) << ended.errors;
        EXPECT_TRUE(ended.errors.contains("\nUsage: patchwell [options]\n")) << ended.errors;
    }
}

TEST_F(CommandLine, WithoutADisplayTheWizardSaysSoAndEndsWithoutACoreDump)
{
    QProcessEnvironment noServer = environment();
    noServer.insert("DISPLAY", ":59999"); // no X server has that number here
    struct Case {
        const char* name;
        QProcessEnvironment env;
        QString told;
    };
    // The message quotes the DISPLAY value, or says that it is not set.
    const Case cases[] = {
        {"no DISPLAY", withoutDisplay(), "(DISPLAY is not set)"},
        {"a DISPLAY with no server", noServer, "(DISPLAY is \":59999\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = RunToTheEnd(program(), {}, c.env);
        // NormalExit with code 1 means the missing display was caught and reported, not ended in a
        // crash.
        EXPECT_EQ(ended.exitStatus, QProcess::NormalExit) << "it crashed";
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_TRUE(ended.errors.contains("Patchwell: no display could be opened for Patchwell's window " + c.told))
            << ended.errors;
    }
}

} // namespace
