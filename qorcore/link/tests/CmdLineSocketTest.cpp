/*
 * Checks which command line arguments CmdLineSocket takes for itself and which it hands on. The
 * first test parses one full line and reads each result; the second gives each borderline argument
 * to a fresh object.
 */
#include "qorcore/link/transport/CmdLineSocket.h"

#include <gtest/gtest.h>

// Switches are given with '-' and with '/', and the IP prefix in mixed case, since both forms must
// be taken. No switch may be left over at the end.
TEST(CmdLineSocket, TakesTheHostAddressAndTheSwitches)
{
    CmdLineSocket cmd;
    cmd.ParseCommandLine({ "10.0.0.9:1", "-init", "/Ip:10.1.1.1", "-CONFIG:a=b", "-run_sim", "10.0.0.5:6000" });
    EXPECT_EQ(cmd.m_hostAddress, QStringLiteral("10.0.0.5")); // the last address wins
    EXPECT_EQ(cmd.m_hostPort, 6000);
    EXPECT_EQ(cmd.m_addressGiven, 1);
    EXPECT_TRUE(cmd.InitializeInstrumentAtStartup());
    EXPECT_TRUE(cmd.RunInSimulationMode());
    QString text;
    EXPECT_TRUE(cmd.GetInstrumentIP(text));
    EXPECT_EQ(text, QStringLiteral("10.1.1.1"));
    EXPECT_TRUE(cmd.GetConfigData(text));
    EXPECT_EQ(text, QStringLiteral("a=b"));
    EXPECT_TRUE(cmd.m_otherSwitches.isEmpty());
}

TEST(CmdLineSocket, LeavesWhatItDoesNotTakeToTheGeneralParsing)
{
    struct Case
    {
        const char* arg;
        const char* kept; // switch or file name handed on ("" when taken)
        const char* host;
        int port;
    };
    const Case cases[] = {
        { "-IP:", "IP:", "", 0 }, // nothing after the prefix
        { "/ip:", "ip:", "", 0 },
        { "-CONFIG:", "CONFIG:", "", 0 },
        { "-other", "other", "", 0 },
        { ":6000", ":6000", "", 0 },         // begins with the colon
        { "host:port", "host:port", "", 0 }, // no number after the colon
        { "host: 81abc", "", "host", 81 },   // leading blanks and trailing letters
        { "/home/user/file.cfg", "/home/user/file.cfg", "", 0 },
    };
    // A new object for each case keeps an earlier address or switch from leaking into the next.
    for (const Case& c : cases) {
        CmdLineSocket cmd;
        cmd.ParseCommandLine({ QString::fromLatin1(c.arg) });
        // An argument may be kept as a switch or as the file name; this accepts either. For "host:
        // 81abc" both are empty, as the address was taken.
        const QString kept = cmd.m_otherSwitches.isEmpty() ? cmd.m_fileName : cmd.m_otherSwitches.first();
        EXPECT_EQ(kept, QString::fromLatin1(c.kept)) << c.arg;
        EXPECT_EQ(cmd.m_hostAddress, QString::fromLatin1(c.host)) << c.arg;
        EXPECT_EQ(cmd.m_hostPort, c.port) << c.arg;
        // No case uses port 0 for a taken address, so a nonzero port stands for "address given".
        EXPECT_EQ(cmd.m_addressGiven, c.port ? 1 : 0) << c.arg;
        QString ip;
        EXPECT_FALSE(cmd.GetInstrumentIP(ip)) << c.arg;
        EXPECT_FALSE(cmd.GetConfigData(ip)) << c.arg;
    }
}
