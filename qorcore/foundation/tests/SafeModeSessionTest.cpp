/*
 * Runs saves, appends and loads of text containers under a safe mode session and checks that they
 * pass through a worker operation with a recovery copy in the session folder. The sandbox in the
 * fixture puts the session folders under a temporary root, hands operations to a counting runner
 * and collects the files offered for recovery. Containers find the open session by themselves, so
 * the scopes in the tests matter: the flag passed to a session gets its final value only when that
 * session is destroyed.
 */
#include "qorcore/foundation/SafeModeSession.h"

#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "testsupport/SafeModeSandbox.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs each operation like the default, counting them; optionally cancels once the worker is under way.
class CountingRunner : public SafeModeProgressRunner
{
public:
    void Run(SafeModeOperation& operation) override
    {
        ++runs;
        operation.Start();
        // The stop request must come after Start, so that it meets an operation already started,
        // and before the wait, which it is meant to cut short.
        if (cancel)
            StopNow = 1;
        // The limit keeps a worker that ignores the stop request from holding the test in this
        // wait; the result is stored because Run returns nothing.
        finishedInTime = operation.WaitFor(std::chrono::seconds(20));
    }
    int runs = 0;
    bool cancel = false;
    bool finishedInTime = false;
};

class SafeModeTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running without its folders.
    void SetUp() override { ASSERT_TRUE(m_root.isValid() && m_share.isValid()); }
    static TextFileContainer Lines(std::initializer_list<const char*> lines)
    {
        TextFileContainer container;
        for (const char* line : lines)
            container.AddLine(QString::fromLatin1(line));
        return container;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_share;
    CountingRunner m_runner;
    QStringList m_offered;
    // Declared last because its initializer uses the root path and the runner. Members are
    // destroyed in reverse order, so the runner and the list its callback appends to outlive it.
    SafeModeSandbox m_sandbox{m_root.path(), &m_runner,
                              [this](const SafeModeSession&, const QStringList& files) { m_offered += files; }};
};

TEST_F(SafeModeTest, SessionFoldersCarryCleanedNamesAndACounter)
{
    // Both flags start true, so the check for false below shows that the constructor cleared the
    // flag.
    bool safeA = true;
    bool safeB = true;
    auto a = std::make_unique<SafeModeSession>("My App, North", "", safeA);
    auto b = std::make_unique<SafeModeSession>("", "Night/Run?", safeB);
    EXPECT_FALSE(safeA);
    // Captures the application name, the three-digit counter and the session name. Spaces, commas,
    // slashes and question marks are dropped, and an empty name gets a default.
    const QRegularExpression form(
        QStringLiteral("^%1/(\\w+)FileRecovery/\\d{8}-\\d{6}-(\\d{3})-(\\w+)/$")
            .arg(QRegularExpression::escape(m_root.path())));
    const auto ma = form.match(a->GetSessionDir());
    const auto mb = form.match(b->GetSessionDir());
    ASSERT_TRUE(ma.hasMatch()) << qPrintable(a->GetSessionDir());
    ASSERT_TRUE(mb.hasMatch()) << qPrintable(b->GetSessionDir());
    EXPECT_EQ("MyAppNorth", ma.captured(1));
    EXPECT_EQ("FileGuardSession", ma.captured(3));
    EXPECT_EQ("FileGuardApp", mb.captured(1));
    EXPECT_EQ("NightRun", mb.captured(3));
    // Compared as numbers, since the folder name pads the counter with zeros.
    EXPECT_EQ(ma.captured(2).toInt() + 1, mb.captured(2).toInt());
    EXPECT_TRUE(QFileInfo(a->GetSessionDir()).isDir());

    // Closing the older session out of turn reports its files unsafe and leaves the newer one in force.
    a.reset();
    EXPECT_FALSE(safeA);
    EXPECT_EQ(b.get(), SafeModeSession::Newest());
    b.reset();
    EXPECT_TRUE(safeB);
    EXPECT_FALSE(SafeModeSession::IsSafeModeSessionActive());
}

TEST_F(SafeModeTest, RecoveryPathsStayInsideTheSessionFolder)
{
    struct Row
    {
        QString path;
        QString local;
    };
    // The results have no leading slash, so they can be appended to the session folder. Dot-dot
    // steps are resolved first: /srv/share/../../etc/passwd becomes /etc/passwd, then etc/passwd.
    const Row rows[] = {
        {"/data/a.txt", "data/a.txt"},
        {"/srv/share/../../etc/passwd", "etc/passwd"},
        {"/mnt/c:/x.txt", "mnt/c/x.txt"},
        {"", ""},
        {"/", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.local, SafeModeSession::GetLocalPathForFile(r.path)) << qPrintable(r.path);
    EXPECT_EQ(QDir::current().absolutePath().mid(1) + "/rel.txt", SafeModeSession::GetLocalPathForFile("rel.txt"));
}

TEST_F(SafeModeTest, SaveAppendAndLoadGoThroughTheWorkerAndLeaveNoCopy)
{
    const QString target = m_share.filePath("report.txt");
    bool safe = false;
    {
        SafeModeSession session("App", "Save", safe);
        TextFileContainer out = Lines({"one", "two"});
        ASSERT_TRUE(out.SaveToFile(target));
        EXPECT_EQ(QByteArray("one\r\ntwo\r\n"), TestFiles::ReadAll(target));
        // The session is still open here, so the copy goes after each successful save and not at
        // the session's end.
        EXPECT_FALSE(QFile::exists(session.GetSessionDir() + SafeModeSession::GetLocalPathForFile(target)));

        TextFileContainer more = Lines({"three"});
        ASSERT_TRUE(more.AppendToFile(target));
        EXPECT_EQ(QByteArray("one\r\ntwo\r\nthree\r\n"), TestFiles::ReadAll(target));

        TextFileContainer in;
        ASSERT_TRUE(in.LoadFromFile(target));
        CStringArray lines;
        in.Get(lines);
        EXPECT_EQ((QStringList{"one", "two", "three"}), QStringList(lines.values().begin(), lines.values().end()));
        // One run each for the save, the append and the load.
        EXPECT_EQ(3, m_runner.runs);

        // A container with safe mode switched off takes the plain path.
        TextFileContainer plain = Lines({"plain"});
        plain.DisableSafeMode();
        ASSERT_TRUE(plain.SaveToFile(m_share.filePath("plain.txt")));
        EXPECT_EQ(3, m_runner.runs);
    }
    EXPECT_TRUE(safe);
    EXPECT_TRUE(m_offered.isEmpty());
    EXPECT_TRUE(QDir(m_root.path() + "/AppFileRecovery").isEmpty());

    // Without a session the plain path is taken as well.
    TextFileContainer after = Lines({"x"});
    ASSERT_TRUE(after.SaveToFile(target));
    EXPECT_EQ(3, m_runner.runs);
}

TEST_F(SafeModeTest, UnreachableTargetKeepsTheRecoveryCopyAndOffersIt)
{
    SafeModeSession::SetServerWait(3, std::chrono::milliseconds(1));
    const QString target = m_share.filePath("gone/report.txt");
    bool safe = true;
    QString copy;
    {
        SafeModeSession session("App", "Lost", safe);
        TextFileContainer out = Lines({"kept"});
        EXPECT_FALSE(out.SaveToFile(target));
        copy = session.GetSessionDir() + SafeModeSession::GetLocalPathForFile(target);
        EXPECT_EQ(QByteArray("kept\r\n"), TestFiles::ReadAll(copy));
        TextFileContainer in;
        // Loading fails although a recovery copy of this target exists: the copy does not stand in
        // for the file.
        EXPECT_FALSE(in.LoadFromFile(target));
    }
    EXPECT_FALSE(safe);
    EXPECT_EQ(QStringList{copy}, m_offered);
    EXPECT_TRUE(QFile::exists(copy));
}

TEST_F(SafeModeTest, CancelEndsTheWorkerAndLeavesTheTargetAsItWas)
{
    // A wait this long could not end by itself within the runner's 20 seconds, so finishing in
    // time shows that the stop request ended it.
    SafeModeSession::SetServerWait(1000, std::chrono::hours(1));
    m_runner.cancel = true;
    const QString target = m_share.filePath("later/report.txt");
    bool safe = true;
    SafeModeSession session("App", "Cancel", safe, false);
    TextFileContainer out = Lines({"new"});
    EXPECT_FALSE(out.SaveToFile(target));
    EXPECT_TRUE(m_runner.finishedInTime);
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
