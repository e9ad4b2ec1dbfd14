/*
 * Takes each registered test through setup, run and teardown and collects the outcome in a text
 * report, which is saved after the last test. A test adds at most one to the error count,
 * whichever phase fails. The base class phases just succeed, so a test overrides only the ones it
 * needs.
 */
#include "qorcore/foundation/UnitTest.h"

#include "qorcore/foundation/TextFileContainer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

namespace {

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd @ HH:mm:ss"));
}

void AddMessages(TextFileContainer& report, const CStringArray& messages)
{
    for (const QString& line : messages.values())
        report.AddLine(QStringLiteral("                >> %s"), line);
}

} // namespace

int UnitTest::TestSetup(CStringArray&, QString&)
{
    return 1;
}

int UnitTest::TestRun(CStringArray&, QString&)
{
    return 1;
}

int UnitTest::TestTearDown(CStringArray&, QString&)
{
    return 1;
}

std::vector<UnitTestFactory*>& UnitTest::testFactories()
{
    static std::vector<UnitTestFactory*> factories;
    return factories;
}

int UnitTest::RunAllTests(const QString& reportPath, quint64& numTests, quint64& numErrors)
{
    numTests = 0;
    numErrors = 0;
    QElapsedTimer watch;
    watch.start();
    TextFileContainer report;
    report.AddLine(QStringLiteral("started unit tests, %s"), Stamp());
    report.AddBlankLine();

    const std::vector<UnitTestFactory*>& factories = testFactories();
    for (size_t i = 0; i < factories.size(); ++i) {
        std::unique_ptr<UnitTest> test(factories[i]->CreateTest());
        ++numTests;
        report.AddLine(QStringLiteral("   test %03d: %s"), int(i), factories[i]->GetTestName());
        QString error;
        CStringArray messages;
        // A phase that throws counts as a failed phase; the test object is deleted in every case.
        auto phase = [&](int (UnitTest::*step)(CStringArray&, QString&)) {
            // Each phase starts with an empty message list, so the loop must copy messages to the
            // report before it starts the next phase. The error text is not cleared between the
            // phases of a test.
            messages.RemoveAll();
            try {
                return (test.get()->*step)(messages, error);
            } catch (const std::exception& e) {
                // A description the phase stored before throwing takes precedence over the
                // exception's text.
                if (error.isEmpty())
                    error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                if (error.isEmpty())
                    error = QStringLiteral("unknown exception");
            }
            return 0;
        };
        // This check must come before the first phase call, which dereferences the test pointer.
        if (!test) {
            ++numErrors;
            report.AddLine(QStringLiteral("             TestSetup ERROR: %s"), QStringLiteral("test not created"));
            continue;
        }
        // After a failed setup neither TestRun nor TestTearDown is called, so TestSetup has to
        // release whatever it had already acquired.
        if (!phase(&UnitTest::TestSetup)) {
            AddMessages(report, messages);
            ++numErrors;
            report.AddLine(QStringLiteral("             TestSetup ERROR: %s"), error);
            continue;
        }
        AddMessages(report, messages);
        if (!phase(&UnitTest::TestRun)) {
            AddMessages(report, messages);
            // Teardown still runs after a failed run, to release what setup acquired. Its result
            // and messages are not reported, but if TestRun left error empty, a text set by
            // teardown appears in the TestRun line below.
            phase(&UnitTest::TestTearDown);
            ++numErrors;
            report.AddLine(QStringLiteral("             TestRun ERROR: %s"), error);
            continue;
        }
        AddMessages(report, messages);
        if (!phase(&UnitTest::TestTearDown)) {
            AddMessages(report, messages);
            ++numErrors;
            report.AddLine(QStringLiteral("             TestTearDown ERROR: %s"), error);
            continue;
        }
        AddMessages(report, messages);
    }

    report.AddBlankLine();
    report.AddLine(QStringLiteral("numTests = %d"), qint64(numTests));
    report.AddLine(QStringLiteral("numErrors = %d"), qint64(numErrors));
    report.AddBlankLine();
    report.AddLine(QStringLiteral("finished unit tests, %s"), Stamp());
    report.AddLine(QStringLiteral("elapsed time, %.3f secs"), double(watch.nsecsElapsed()) / 1e9);
    report.SaveToFile(reportPath);
    // With no registered tests numErrors stays 0 and the result is 1.
    return numErrors == 0 ? 1 : 0;
}
