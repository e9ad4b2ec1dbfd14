// Formatting, CSV splitting and log lines: the text work behind every report, export and log of the system.
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/StringHelper.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Three independent benchmarks repeat one text operation each on fixed input, and main creates the
// QCoreApplication before any of them runs.
static void BM_QorFormatMixed(benchmark::State& state)
{
    const QString name = QStringLiteral("P017");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QorFormat(QStringLiteral("%s,%.16e,%.16e,%.16e,%d"), name, 1234.5678, -0.001, 3.5e7, 42));
}
BENCHMARK(BM_QorFormatMixed);

static void BM_CsvSplit(benchmark::State& state)
{
    // By the usual CSV quoting rules this row has seven fields: the second keeps its comma, and
    // the sixth reads say "hi" with single quote marks.
    const QString row = QStringLiteral("P017,\"a, quoted\",1234.5678,-0.001,35000000,\"say \"\"hi\"\"\",end");
    for (auto _ : state) {
        CStringArray items;
        StringHelper::GetCSVItems(row, items);
        benchmark::DoNotOptimize(items.GetSize());
    }
}
BENCHMARK(BM_CsvSplit);

static void BM_LogLineToFile(benchmark::State& state)
{
    // Declared before the log so that it is destroyed after it: the directory is removed only once
    // the log object is gone.
    QTemporaryDir dir;
    Qorcore::Log log;
    log.Enable(1);
    log.LogToFile(1);
    log.SetAutoFlush(0);
    log.SetLogFile(dir.filePath(QStringLiteral("bench.txt")));
    int i = 0;
    for (auto _ : state)
        log.Info(QStringLiteral("pose %d measured, residual %.4f mm"), ++i, 0.0123);
}
BENCHMARK(BM_LogLineToFile);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
