/*
 * Checks size formatting, the system snapshot, the installed package list, the program launcher,
 * version control, file type registration and the default printer. Inputs are mostly files and
 * scripts written to temporary folders, and results are read back from return values, keys or
 * files. Launched scripts learn where to write through the OUT_FILE environment variable, which
 * they inherit from this process. Settings paths, version control programs and the printer options
 * file are process-wide, so tests set them before the calls that use them.
 */
#include "qorcore/foundation/SystemInfo.h"

#include "qorcore/foundation/SystemHelpers.h"
#include "testsupport/PrivateConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The unit is chosen from the raw byte count and the number rounded afterwards. So 1535 bytes,
// 1.499 kB, give 1 kB and 1536 give 2 kB, while 1048575 stays below the MB limit and rounds to
// 1024 kB. Gigabytes keep one decimal: 5905580032 / 1073741824 is 5.5.
TEST(SystemInfoTest, FormatNumBytesAtEachBoundary)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        { 0, "0 bytes" },         { 1023, "1023 bytes" },      { 1024, "1 kB" },    { 1535, "1 kB" },
        { 1536, "2 kB" },         { 1048575, "1024 kB" },      { 1048576, "1 MB" }, { 1073741823, "1024 MB" },
        { 1073741824, "1.0 GB" }, { 5905580032ULL, "5.5 GB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(QString::fromLatin1(text), FormatNumBytes(bytes)) << bytes;
}

TEST(SystemInfoTest, SnapshotIsConsistent)
{
    SystemSnapshot snapshot;
    ASSERT_TRUE(ReadSystemSnapshot(snapshot));
    EXPECT_GT(snapshot.physicalTotal, 0u);
    // The sum must match exactly, which holds only if used and available come from the same
    // reading of memory.
    EXPECT_EQ(snapshot.physicalTotal, snapshot.physicalUsed + snapshot.physicalAvailable);
    EXPECT_GE(snapshot.memoryLoad, 0);
    EXPECT_LE(snapshot.memoryLoad, 100);
    EXPECT_GT(snapshot.workingSet, 0u);
    EXPECT_GT(snapshot.processes, 0);
    // A process has at least one thread, so the thread count cannot be the smaller one.
    EXPECT_GE(snapshot.threads, snapshot.processes);
    EXPECT_GT(snapshot.appHandles, 2); // at least the standard streams
    // The expected ending follows the pointer size of this test build.
    EXPECT_TRUE(snapshot.operatingSystem.endsWith(sizeof(void*) == 8 ? ", 64-bit" : ", 32-bit"));
    EXPECT_TRUE(snapshot.osVersion.contains(" (build ")) << snapshot.osVersion.toStdString();
    EXPECT_TRUE(snapshot.processor.endsWith(" processors"));
    EXPECT_EQ("x64 (AMD or Intel)", ArchitectureName("x86_64"));
    EXPECT_EQ("x86", ArchitectureName("i686"));
    EXPECT_EQ("Intel Itanium-based", ArchitectureName("ia64"));
    EXPECT_EQ("UNKNOWN", ArchitectureName("sparc"));
}

TEST(SystemInfoTest, InstalledSoftwareReadsInstalledPackagesOnly)
{
    QTemporaryDir dir;
    const QString status = dir.filePath("status");
    QFile file(status);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The stanzas cover the parsing rules: a line starting with a blank continues the previous
    // field, a package that is not installed is skipped, extra blank lines add nothing, and Status
    // may come before Package.
    file.write("Package: zlib1g\n"
               "Status: install ok installed\n"
               "Description: compression library\n"
               " Package: not-a-field\n"
               "\n"
               "Package: removed-tool\n"
               "Status: deinstall ok config-files\n"
               "\n\n"
               "Status: install ok installed\n"
               "Package: libqt6core6\n"
               "Version: 6.4.2\n"); // the last stanza without a blank line after it
    file.close();

    InstalledSoftware software(status);
    // The constructor has already read the file; BuildList is first called explicitly further
    // down.
    ASSERT_EQ(2, software.Names().GetSize());
    EXPECT_EQ("zlib1g", software.Names()[0]);
    EXPECT_EQ("libqt6core6", software.Names()[1]);
    // Names and folders are parallel lists, so an index into one must be valid in the other.
    EXPECT_EQ(software.Names().GetSize(), software.Folders().GetSize());
    EXPECT_TRUE(software.BuildList());
    EXPECT_EQ(2, software.Names().GetSize()); // built again, not added to

    InstalledSoftware missing(dir.filePath("none"));
    EXPECT_FALSE(missing.BuildList());
    EXPECT_EQ(0, missing.Names().GetSize());
}

class LauncherTest : public ::testing::Test
{
protected:
    // Writes an executable shell script and returns its full path. The file is closed before
    // anyone launches it, because Linux will not execute a file open for writing.
    QString Script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(LauncherTest, WaitsForTheProgramAndPassesArgumentsUnsplit)
{
    const QString out = m_dir.filePath("args");
    const QString program =
        Script("record", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT_FILE\"\nexit 4\n");
    qputenv("OUT_FILE", out.toLocal8Bit());
    qputenv("QOR_TEST_TOOLS", m_dir.path().toLocal8Bit());

    CAppLauncher launcher;
    EXPECT_EQ(0, launcher.Launch(""));
    // Even when told to wait, a program that cannot be started gives 0 at once.
    EXPECT_EQ(0, launcher.Launch(m_dir.filePath("missing-program"), {}, {}, 1, CAppLauncher::WaitForExit));
    // Both ways of waiting, without and with event delivery, must give the same result.
    for (int pump : { 0, 1 }) {
        // Without this the second pass could read the record left by the first.
        QFile::remove(out);
        // The variable in the program's name is expanded; no argument is ever read by a shell.
        EXPECT_EQ(1, launcher.Launch("${QOR_TEST_TOOLS}/record", { "two words", "$(id)", "'; rm x" }, {}, 1,
                                     CAppLauncher::WaitForExit, pump));
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ("two words\n$(id)\n'; rm x\n", file.readAll());
        EXPECT_EQ(0, launcher.IsRunning());
        EXPECT_EQ(nullptr, launcher.GetHandle());
    }
    // After the launch is over there is no exit code to ask for: the call returns 0 and overwrites
    // the 7 with 0, not with the script's 4.
    unsigned long code = 7;
    EXPECT_EQ(0, launcher.GetExitCode(code));
    EXPECT_EQ(0u, code);
}

TEST_F(LauncherTest, TheUserInterfaceCanKillAWaitingLaunch)
{
    // With exec the shell becomes the sleep, so the kill hits the sleeping process itself and
    // leaves no child behind.
    const QString program = Script("endless", "exec sleep 600\n");
    CAppLauncher launcher;
    bool sawRunning = false;
    unsigned long code = 0;
    // Runs from the events the launch delivers while it waits, as a Cancel button's handler would.
    QTimer::singleShot(0, [&] {
        sawRunning = launcher.IsRunning() && launcher.GetHandle() != nullptr;
        launcher.GetExitCode(code);
        launcher.Kill(0);
    });
    EXPECT_EQ(1, launcher.Launch(program, {}, {}, 1, CAppLauncher::WaitForExit, 1));
    EXPECT_TRUE(sawRunning);
    // 259 is what GetExitCode reports while the program is still running; it was read before the
    // kill.
    EXPECT_EQ(259u, code);
    EXPECT_EQ(0, launcher.IsRunning());
    EXPECT_EQ(nullptr, launcher.GetHandle());
}

TEST_F(LauncherTest, VersionControlPassesTheCommentAsOneArgument)
{
    const QString out = m_dir.filePath("checkin-args");
    qputenv("OUT_FILE", out.toLocal8Bit());
    const QString checkIn = Script("checkin", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT_FILE\"\n");
    // The check-out tool makes the file writable, as a version-control client does.
    const QString checkOut = Script("checkout", "chmod u+w \"$1\"\n");
    // The check-out program comes first, the check-in program second.
    VersionControl::SetPrograms(checkOut, checkIn);

    const QString target = m_dir.filePath("calibration.ini");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    // The file starts out read-only, so it can only be writable later if the check-out script ran
    // and got the path as its first argument.
    file.setPermissions(QFileDevice::ReadOwner);
    EXPECT_EQ(1, VersionControl::CheckOut(target));
    EXPECT_TRUE(QFileInfo(target).isWritable());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ("kept", file.readAll()); // checking writability must not empty the file
    file.close();

    EXPECT_EQ(1, VersionControl::CheckIn(target, "fixed \"quote\" handling"));
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The comment and its -c: prefix form one argument with the quotes untouched, followed by the
    // file as the second.
    EXPECT_EQ("-c:fixed \"quote\" handling\n" + target.toUtf8() + "\n", args.readAll());
    // The programs are static state and these scripts vanish with the temporary folder, so they
    // must not stay registered.
    VersionControl::SetPrograms({}, {});
}

class FileTypeTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("profile")); }
    // A missing key and an empty value both read as an empty string; tests that need the
    // difference ask KeyExists.
    QString Read(const QString& key)
    {
        QString value;
        GetRegKey(HKEY_CLASSES_ROOT, key, value);
        return value;
    }
    QTemporaryDir m_dir;
    // Registrations also go to the desktop's folders: never the user's own.
    PrivateDesktopFolders m_desktop{ m_dir.path() };
};

TEST_F(FileTypeTest, RegistersExtensionAndDocumentClass)
{
    CGCFileTypeAccess access;
    EXPECT_EQ(1, access.RegSetExtension()); // nothing to write without an extension
    EXPECT_FALSE(SystemRegistry::KeyExists(HKEY_CLASSES_ROOT, "."));

    // The extension is given without its dot, which is added for the key. The open command is
    // stored under both the extension and the document class, with program and placeholder quoted
    // so that blanks in either do not split them.
    EXPECT_EQ(1, CGCFileTypeAccess::AddFileTypeAssociation("qcal", "Quorvane.Calibration"));
    const QString command = "\"" + QCoreApplication::applicationFilePath() + "\" \"%1\"";
    EXPECT_EQ("Quorvane.Calibration", Read(".qcal"));
    EXPECT_EQ(command, Read(".qcal\\shell\\open\\command"));
    EXPECT_EQ(command, Read("Quorvane.Calibration\\shell\\open\\command"));
    EXPECT_EQ(QCoreApplication::applicationFilePath() + ",0", Read("Quorvane.Calibration\\DefaultIcon"));
    // The key has to exist although its own value is empty, which the read below could not show by
    // itself.
    EXPECT_TRUE(SystemRegistry::KeyExists(HKEY_CLASSES_ROOT, "Quorvane.Calibration"));
    EXPECT_EQ("", Read("Quorvane.Calibration")); // the description stays empty

    access.SetExtension("x");
    access.ClearAllData();
    EXPECT_TRUE(access.GetExtension().isEmpty());
}

TEST_F(FileTypeTest, AFailedWriteIsReported)
{
    // The key store cannot be written: the registration says so instead of claiming success.
    QFile blocker(m_dir.filePath("profile/Quorvane"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("profile")));
    // A plain file now holds the name of a folder the key store needs. This blocks writing even
    // for root, whom permission bits would not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CGCFileTypeAccess access;
    access.SetExtension("qcal");
    access.SetDocumentClassName("Quorvane.Calibration");
    EXPECT_EQ(0, access.RegSetAllInfo());
}

} // namespace

namespace {

TEST(DefaultPrinterTest, SizeRuleAndOptionsKept)
{
    QTemporaryDir dir;
    // The cups folder does not exist yet, so the first read meets a missing file.
    const QString options = dir.filePath("cups/lpoptions");
    SetPrinterOptionsFile(options);
    // PRINTER is removed so that only the options file decides the default, and saved so that it
    // can be put back at the end.
    const QByteArray printerVariable = qgetenv("PRINTER");
    qunsetenv("PRINTER");

    QString name = "unchanged";
    unsigned long size = 64;
    EXPECT_EQ(0, DPGetDefaultPrinter(name, &size)); // no options file yet
    EXPECT_EQ(0, DPSetDefaultPrinter(""));
    // A blank separates the name from its options in the file, so a name containing one could not
    // be stored.
    EXPECT_EQ(0, DPSetDefaultPrinter("two words"));

    QDir().mkpath(dir.filePath("cups"));
    QFile file(options);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Default Office sides=two-sided-long-edge\nDest Lab media=a4\n");
    file.close();
    ASSERT_EQ(1, DPSetDefaultPrinter("Lab"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lab moves to the front as the Default line and Office becomes a Dest line, each keeping its
    // own options.
    EXPECT_EQ("Default Lab media=a4\nDest Office sides=two-sided-long-edge\n", file.readAll());
    file.close();

    size = 3; // "Lab" needs four with its terminating zero
    EXPECT_EQ(0, DPGetDefaultPrinter(name, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ("unchanged", name);
    // The failed call stored the needed 4 in size, so the same call now has enough room and
    // succeeds.
    EXPECT_EQ(1, DPGetDefaultPrinter(name, &size));
    EXPECT_EQ("Lab", name);

    SetPrinterOptionsFile({});
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so an unset PRINTER stays unset.
    if (!printerVariable.isNull())
        qputenv("PRINTER", printerVariable);
}

} // namespace
