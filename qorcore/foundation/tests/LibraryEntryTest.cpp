/*
 * Checks what the library has in place once it is loaded, and how it finds its toolkit file. The
 * first tests read process-wide values and create a Vector from raw archive bytes with no
 * registering call before it. The crash handling test changes a process-wide switch and must put
 * it back to 1, the value another test here expects. The ToolkitSearch fixture moves the current
 * folder into a temporary one, so that its test decides which toolkit files lie there.
 */
#include "platform/CArchive.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/LibraryEntry.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/Vector.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(LibraryEntry, ProcessWideObjectsHaveTheirLoadedStates)
{
    EXPECT_EQ(StopNow.load(), 0);
    EXPECT_EQ(CCrashHandler::enableCrashHandling.load(), 1);
    EXPECT_EQ(DTR, std::acos(-1.0) / 180.0);
    EXPECT_EQ(SetupQorcore(), 1);
}

TEST(LibraryEntry, ArchivesCreateRegisteredClassesBeforeAnyCall)
{
    // A stream naming "Vector" builds one as soon as the library is loaded.
    QByteArray bytes = QByteArray::fromHex("FFFF00000600") + QByteArray("Vector")
        + QByteArray::fromHex("000000000000F03F 0000000000000040 0000000000000840");
    // The 0600 ahead of the name is its length, low byte first, and the three groups of eight
    // bytes are the doubles 1, 2 and 3.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    std::unique_ptr<Vector> v = ar.ReadOwned<Vector>();
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, Vector(1, 2, 3));
}

// Run under the thread sanitizer this shows that the switch may be turned off while workers read it.
TEST(CrashHandling, SwitchingOffWhileWorkersInstallTheirHooks)
{
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([] {
            for (int k = 0; k < 200; ++k)
                CCrashHandler::SetThreadExceptionHandlers();
        });
    // Called before the joins on purpose, so that it can overlap with the 800 calls made by the
    // four workers.
    CCrashHandler::DisableCrashHandling();
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(CCrashHandler::enableCrashHandling.load(), 0);
    CCrashHandler::enableCrashHandling.store(1);
}

class ToolkitSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // Runs before the members are destroyed, so the temporary folder is no longer the current one
    // when it is removed.
    void TearDown() override { QDir::setCurrent(previous); }
    void place(const QString& folder)
    {
        // Opening a file for writing does not create missing folders, so they have to exist first.
        // The file stays empty, as its presence is enough for the search.
        QDir().mkpath(dir.filePath(folder));
        QFile f(QDir(dir.filePath(folder)).filePath(QString::fromLatin1(QorLibrary::kToolkitFileName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QString previous;
};

TEST_F(ToolkitSearch, CandidatesAreTriedInOrderAndTheCurrentFolderStays)
{
    EXPECT_FALSE(QorLibrary::PreloadToolkit());
    EXPECT_TRUE(QorLibrary::ToolkitPath().isEmpty());

    place(QStringLiteral("Qorcore/Compression/PKWare/Lib/x64"));
    EXPECT_TRUE(QorLibrary::PreloadToolkit());
    EXPECT_TRUE(QorLibrary::ToolkitPath().contains(QStringLiteral("/Qorcore/Compression/PKWare/Lib/x64/")));
    // The temporary path may lead through symbolic links, which the canonical form resolves before
    // the comparison.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());

    // The deeper file is still there, so this shows that the current folder itself is tried before
    // it.
    place(QStringLiteral("."));
    EXPECT_TRUE(QorLibrary::PreloadToolkit());
    EXPECT_EQ(QFileInfo(QorLibrary::ToolkitPath()).absolutePath(), QDir(dir.path()).absolutePath());
}

} // namespace
