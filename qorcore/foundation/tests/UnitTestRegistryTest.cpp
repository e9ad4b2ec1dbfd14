/*
 * Checks the runner behind UnitTest::RunAllTests with three small self tests as its subjects: one
 * passes, one fails in its run and one throws in its setup. They register in the library's shared
 * factory list and note their phases in g_calls. The fixture narrows that list to these three and
 * puts it back afterwards, so that the counts, the order of calls and the report text can be
 * stated exactly. The last test does the reverse and runs whatever else is registered.
 */
#include "qorcore/foundation/UnitTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList g_calls;

class SelfTestPasses : public UnitTest
{
public:
    int TestSetup(CStringArray& messages, QString&) override
    {
        g_calls << QStringLiteral("pass setup");
        messages.Add(QStringLiteral("numEle == 3"));
        return 1;
    }
    int TestRun(CStringArray&, QString&) override
    {
        g_calls << QStringLiteral("pass run");
        return 1;
    }
};

// The run fails by returning 0 and filling in the error text. The teardown is still called, but
// its message stays out of the report.
class SelfTestRunFails : public UnitTest
{
public:
    int TestRun(CStringArray& messages, QString& error) override
    {
        g_calls << QStringLiteral("run fails");
        messages.Add(QStringLiteral("empty array"));
        error = QStringLiteral("bad results for empty array");
        return 0;
    }
    int TestTearDown(CStringArray& messages, QString&) override
    {
        g_calls << QStringLiteral("torn down");
        messages.Add(QStringLiteral("not reported"));
        return 1;
    }
};

// An exception counts as a failed setup, and its what() text becomes the reported error. After
// that neither the run nor the teardown is called.
class SelfTestSetupFails : public UnitTest
{
public:
    int TestSetup(CStringArray&, QString&) override { throw std::runtime_error("no data"); }
    int TestRun(CStringArray&, QString&) override
    {
        g_calls << QStringLiteral("never run");
        return 1;
    }
    int TestTearDown(CStringArray&, QString&) override
    {
        g_calls << QStringLiteral("never torn down");
        return 1;
    }
};

// The order of these three lines matches the numbers 000 to 002 in the expected report.
QOR_REGISTER_UNIT_TEST(SelfTestPasses)
QOR_REGISTER_UNIT_TEST(SelfTestRunFails)
QOR_REGISTER_UNIT_TEST(SelfTestSetupFails)

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that ends in CR LF yields one more, empty element at the end: a report of 15 lines
    // gives the 16 elements asked for below.
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
}

// Only this file's tests, whatever else the library registers.
class UnitTestRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = UnitTest::testFactories();
        std::vector<UnitTestFactory*> mine;
        for (UnitTestFactory* f : m_saved)
            if (f->GetTestName().startsWith(QStringLiteral("SelfTest")))
                mine.push_back(f);
        UnitTest::testFactories() = mine;
        g_calls.clear();
    }
    void TearDown() override { UnitTest::testFactories() = m_saved; }

    std::vector<UnitTestFactory*> m_saved;
    QTemporaryDir m_dir;
};

TEST_F(UnitTestRegistry, ReportsEveryPhaseAndSkipsWhatAFailedSetupGuards)
{
    const QString path = m_dir.filePath(QStringLiteral("selftest.txt"));
    // Start values that differ from the expected counts show that the runner sets both and does
    // not add to them.
    quint64 tests = 99, errors = 99;
    // One passing test does not save the result. The two errors are the failed run and the setup
    // that threw.
    EXPECT_EQ(UnitTest::RunAllTests(path, tests, errors), 0);
    EXPECT_EQ(tests, 3u);
    EXPECT_EQ(errors, 2u);
    EXPECT_EQ(g_calls, (QStringList{ QStringLiteral("pass setup"), QStringLiteral("pass run"),
                                     QStringLiteral("run fails"), QStringLiteral("torn down") }));

    const QStringList lines = ReadLines(path);
    ASSERT_GE(lines.size(), 16);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^started unit tests, \\d{4}\\.\\d\\d\\.\\d\\d @ \\d\\d:\\d\\d:\\d\\d$"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    const QStringList expected = {
        QString(),
        QStringLiteral("   test 000: SelfTestPasses"),
        QStringLiteral("                >> numEle == 3"),
        QStringLiteral("   test 001: SelfTestRunFails"),
        QStringLiteral("                >> empty array"),
        QStringLiteral("             TestRun ERROR: bad results for empty array"),
        QStringLiteral("   test 002: SelfTestSetupFails"),
        QStringLiteral("             TestSetup ERROR: no data"),
        QString(),
        QStringLiteral("numTests = 3"),
        QStringLiteral("numErrors = 2"),
        QString(),
    };
    // Elements 1 to 12 can be compared word for word; the first line and the two after this block
    // contain times and are matched by pattern or prefix.
    EXPECT_EQ(lines.mid(1, expected.size()), expected);
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("finished unit tests, ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^elapsed time, \\d+\\.\\d{3} secs$")).match(lines[14]).hasMatch());

    // Registration happened once, at load: a second run numbers the tests the same way.
    EXPECT_EQ(UnitTest::RunAllTests(path, tests, errors), 0);
    EXPECT_EQ(ReadLines(path).mid(1, expected.size()), expected);
}

TEST_F(UnitTestRegistry, NoRegisteredTestGivesAnEmptyReportAndSuccess)
{
    // Empties the shared list only. The copy in m_saved keeps the factories for TearDown to put
    // back.
    UnitTest::testFactories().clear();
    const QString path = m_dir.filePath(QStringLiteral("empty.txt"));
    quint64 tests = 5, errors = 5;
    EXPECT_EQ(UnitTest::RunAllTests(path, tests, errors), 1);
    EXPECT_EQ(tests, 0u);
    EXPECT_EQ(errors, 0u);
    const QStringList lines = ReadLines(path);
    ASSERT_GE(lines.size(), 8);
    // With no tests listed, the blank line before the list and the one after it meet, so two come
    // in a row.
    EXPECT_EQ(lines.mid(1, 5), (QStringList{ QString(), QString(), QStringLiteral("numTests = 0"),
                                             QStringLiteral("numErrors = 0"), QString() }));
}

TEST(UnitTestLibrary, TheLibrarysOwnSelfTestsPass)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.txt"));
    std::vector<UnitTestFactory*> saved = UnitTest::testFactories();
    std::vector<UnitTestFactory*> library;
    for (UnitTestFactory* f : saved)
        if (!f->GetTestName().startsWith(QStringLiteral("SelfTest")))
            library.push_back(f);
    UnitTest::testFactories() = library;
    quint64 tests = 0, errors = 0;
    const int result = UnitTest::RunAllTests(path, tests, errors);
    // There is no fixture here to restore the list, so it is done by hand as soon as the run is
    // over.
    UnitTest::testFactories() = saved;
    EXPECT_GE(tests, 3u);
    EXPECT_EQ(errors, 0u) << ReadLines(path).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result, 1);
}

} // namespace
