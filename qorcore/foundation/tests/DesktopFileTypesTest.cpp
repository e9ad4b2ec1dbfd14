/*
 * Tests how a file type is registered with a desktop: first the functions that turn an open
 * command into an Exec line and merge a default into mimeapps.list, then whole registrations
 * through CGCFileTypeAccess. The registration tests share a fixture that keeps the data, config
 * and profile folders in a temporary directory, so the written files can be compared byte for byte
 * with the expected text. The last test asks the desktop's own command line tools what they make
 * of the result, and is skipped where one of them is not installed.
 */
#include "qorcore/foundation/DesktopFileTypes.h"

#include "qorcore/foundation/SystemHelpers.h"
#include "qorcore/foundation/SystemInfo.h"
#include "testsupport/PrivateConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DesktopFileTypesTest, ExecLineQuotesEscapesAndRefuses)
{
    struct Case
    {
        const char* command;
        const char* exec; // nullptr: refused
    };
    // Arguments are split first and quoted again on the way out where they need it: /opt/q/tarvix
    // loses its quotes, while /opt/my tools/tarvix keeps them for its space. %1 becomes the field
    // code %f, and a literal percent sign is doubled, so 50% comes out as 50%%. Inside quotes, a
    // dollar sign, a backslash and a quote gain a backslash.
    const Case cases[] = {
        { R"("/opt/q/tarvix" "%1")", "/opt/q/tarvix %f" },
        { R"(/opt/q/tarvix %1)", "/opt/q/tarvix %f" },
        { R"("/opt/my tools/tarvix" --open "%1")", R"("/opt/my tools/tarvix" --open %f)" },
        { R"(tarvix --file=%1 --rate=50%)", "tarvix --file=%f --rate=50%%" },
        { R"(tarvix "a$b\c" "it's")", R"(tarvix "a\$b\\c" "it's")" },
        { R"(tarvix """quoted""")", R"(tarvix "\"quoted\"")" },
        { R"(tarvix)", "tarvix" },
        { R"("%1" "%1")", nullptr },            // the file twice
        { R"(tarvix "--in=a b %1")", nullptr }, // a field code inside quotes is not expanded
        { "tarvix\n%1", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        QString exec;
        const bool ok = DesktopFileTypes::ExecLine(QString::fromUtf8(c.command), exec);
        // A null exec in the table stands for a refusal, so the result must be false exactly for
        // those rows. The text is compared after a success alone; what a refused call leaves in
        // exec is not checked.
        EXPECT_EQ(c.exec != nullptr, ok) << c.command;
        if (ok && c.exec) {
            EXPECT_EQ(QString::fromUtf8(c.exec), exec) << c.command;
        }
    }
}

TEST(DesktopFileTypesTest, MimeAppsSetsTheDefaultAndKeepsEveryOtherLine)
{
    const QString type = QStringLiteral("application/x-qcal");
    const QString id = QStringLiteral("quorvane-application.x-qcal.desktop");
    // Each pair holds the file's text before and after. An empty file gets just the group. A file
    // without the group gets it appended after a blank line, and a last line without a line end is
    // completed first. In the CR LF case the kept lines keep their ends, while the replaced line
    // ends in a plain LF.
    const std::pair<const char*, const char*> cases[] = {
        { "", "[Default Applications]\napplication/x-qcal=quorvane-application.x-qcal.desktop\n" },
        { "[Added Associations]\ntext/plain=ed.desktop;",
          "[Added Associations]\ntext/plain=ed.desktop;\n\n"
          "[Default Applications]\napplication/x-qcal=quorvane-application.x-qcal.desktop\n" },
        // Added at the end of its group, before the blank line and the next group.
        { "# mine\n[Default Applications]\ntext/html=web.desktop\n\n[Removed Associations]\napplication/x-qcal=a\n",
          "# mine\n[Default Applications]\ntext/html=web.desktop\n"
          "application/x-qcal=quorvane-application.x-qcal.desktop\n\n[Removed Associations]\napplication/x-qcal=a\n" },
        // The type's own line is replaced whatever its case; a second one for it goes.
        { "[Default Applications]\r\n Application/X-QCAL = old.desktop\r\ntext/html=web.desktop\r\n"
          "application/x-qcal=older.desktop\r\n",
          "[Default Applications]\r\napplication/x-qcal=quorvane-application.x-qcal.desktop\n"
          "text/html=web.desktop\r\n" },
    };
    for (const auto& [before, after] : cases) {
        const QByteArray updated = DesktopFileTypes::UpdatedMimeApps(before, type, id);
        EXPECT_EQ(QByteArray(after), updated) << before;
        // Updating the result once more must change nothing; otherwise registering the same type
        // repeatedly would make the file grow or move its lines.
        EXPECT_EQ(updated, DesktopFileTypes::UpdatedMimeApps(updated, type, id)) << before;
    }
}

QByteArray DesktopFileText(const QString& path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from an empty one, and it shows up in the
    // failure message of the comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives each test a temporary directory of its own. m_desktop is built from the path of m_dir, so
// m_dir must stay declared before it; destruction runs the other way round, so m_desktop is gone
// before the directory is deleted.
class DesktopRegistrationTest : public ::testing::Test
{
protected:
    // setPath applies to the whole process and is not undone here, so a test outside this fixture
    // that uses user-scope INI settings has to set its own path.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("profile")); }
    QString Data(const QString& path) const { return m_dir.filePath("data/" + path); }
    QString Config(const QString& path) const { return m_dir.filePath("config/" + path); }

    QTemporaryDir m_dir;
    PrivateDesktopFolders m_desktop{ m_dir.path() };
};

TEST_F(DesktopRegistrationTest, AddFileTypeAssociationWritesTheThreeFiles)
{
    // Opening a file for writing does not create its folder, so the config folder has to exist
    // first.
    ASSERT_TRUE(QDir().mkpath(Config("")));
    QFile existing(Config("mimeapps.list"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // One line in another group and one default for another type: both must survive the
    // registration below.
    existing.write("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                   "text/html=browser.desktop\n");
    // Closing flushes the text to disk, so the registration reads the complete file.
    existing.close();

    // Without a content type, the MIME type is made from the extension: qcal gives
    // application/x-qcal, which also appears in the names of the package and desktop files.
    EXPECT_EQ(1, CGCFileTypeAccess::AddFileTypeAssociation("qcal", "Quorvane.Calibration"));

    // Exec and Icon name the running test program, so the expected text can be put together only
    // at run time.
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "    <mime-type type=\"application/x-qcal\">\n"
                         "        <glob pattern=\"*.qcal\"/>\n"
                         "    </mime-type>\n"
                         "</mime-info>\n"),
              DesktopFileText(Data("mime/packages/quorvane-application.x-qcal.xml")));
    // The test program's path holds nothing a desktop entry would quote; the icon loses its index ",0".
    EXPECT_EQ(("[Desktop Entry]\nType=Application\nName=qorcore_foundation_tests\nExec=" + program
               + " %f\nIcon=" + program + "\nMimeType=application/x-qcal;\nNoDisplay=true\n")
                  .toUtf8(),
              DesktopFileText(Data("applications/quorvane-application.x-qcal.desktop")));
    // The default joins the existing group after text/html instead of opening a second group of
    // the same name.
    EXPECT_EQ(QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                         "text/html=browser.desktop\napplication/x-qcal=quorvane-application.x-qcal.desktop\n"),
              DesktopFileText(Config("mimeapps.list")));
}

TEST_F(DesktopRegistrationTest, ContentTypeAndDescriptionGoIntoThePackage)
{
    CGCFileTypeAccess access;
    access.SetExtension("QCAL");
    // The mixed case is deliberate input: the type is written in lower case, in the XML as well as
    // in the file name, while the glob keeps the extension's own QCAL.
    access.SetContentType("Application/Vnd.Quorvane-Cal");
    access.SetDocumentDescription("Runs <1> & 2");
    EXPECT_EQ(1, access.RegSetAllInfo()); // no class name and no command: a type without an opener
    EXPECT_EQ(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "    <mime-type type=\"application/vnd.quorvane-cal\">\n"
                         "        <comment>Runs &lt;1&gt; &amp; 2</comment>\n"
                         "        <glob pattern=\"*.QCAL\"/>\n"
                         "    </mime-type>\n"
                         "</mime-info>\n"),
              DesktopFileText(Data("mime/packages/quorvane-application.vnd.quorvane-cal.xml")));
    // Without an opener there is nothing to make the default. The directory is new for this test,
    // so the file could exist only if this registration had written it.
    EXPECT_FALSE(QFile::exists(Config("mimeapps.list")));
}

// A Qt message handler is a plain function pointer, so the lambda that collects the warnings
// cannot capture a local list and needs one at namespace scope.
QStringList g_desktopWarnings;

TEST_F(DesktopRegistrationTest, DesktopProblemsAreLoggedNotReturned)
{
    g_desktopWarnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                g_desktopWarnings << text;
        });
    const QByteArray path = qgetenv("PATH");
    // The folder is never created, so a search of PATH finds no program at all.
    qputenv("PATH", m_dir.filePath("no-tools").toLocal8Bit()); // the update tools cannot be found
    const int added = CGCFileTypeAccess::AddFileTypeAssociation("qcal", "Quorvane.Calibration");
    CGCFileTypeAccess access;
    access.SetExtension("qbad");
    access.SetContentType("not a type");
    access.SetDocumentClassName("Quorvane.Bad");
    access.SetShellOpenCommand("tarvix \"%1\"");
    const int bad = access.RegSetAllInfo();
    // PATH and the message handler belong to the whole process, so both are put back before the
    // checks and later tests run with the usual ones.
    qputenv("PATH", path);
    qInstallMessageHandler(previous);

    // Both calls report success although the tools are missing and the second content type is
    // malformed; those problems show only in the warnings.
    EXPECT_EQ(1, added);
    EXPECT_EQ(1, bad);
    QString key;
    EXPECT_EQ(0, GetRegKey(HKEY_CLASSES_ROOT, ".qbad", key)); // the key store has it all the same
    EXPECT_EQ("Quorvane.Bad", key);
    EXPECT_TRUE(QFile::exists(Data("mime/packages/quorvane-application.x-qcal.xml")));
    EXPECT_TRUE(QFile::exists(Data("applications/quorvane-application.x-qcal.desktop")));
    const QString all = g_desktopWarnings.join('\n');
    EXPECT_TRUE(all.contains("update-mime-database is not installed")) << all.toStdString();
    EXPECT_TRUE(all.contains("update-desktop-database is not installed")) << all.toStdString();
    EXPECT_TRUE(all.contains("\"not a type\" is not a MIME type")) << all.toStdString();
    // The malformed type leaves no line here, so the default of the first call stands alone.
    EXPECT_EQ(QByteArray("[Default Applications]\napplication/x-qcal=quorvane-application.x-qcal.desktop\n"),
              DesktopFileText(Config("mimeapps.list")));
}

// Runs one of the desktop's tools as a desktop-less session would, in the test's folders; its standard output.
QString RunDesktopTool(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables xdg-mime cannot tell which desktop is running and takes its generic
    // route, so the answer does not depend on the session the tests are started from.
    for (const char* name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                              "DISPLAY", "WAYLAND_DISPLAY" })
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started. The bracketed text
    // cannot equal an expected answer, so the caller's comparison fails and shows the tool's error
    // output.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<failed: " + QString::fromUtf8(process.readAllStandardError()) + ">";
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST_F(DesktopRegistrationTest, TheDesktopsOwnToolsSeeTheRegisteredTypes)
{
    for (const char* tool : { "update-mime-database", "update-desktop-database", "gio", "xdg-mime" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool
                         << " is not installed (packages shared-mime-info, desktop-file-utils, libglib2.0-bin, "
                            "xdg-utils)";

    ASSERT_EQ(1, CGCFileTypeAccess::AddFileTypeAssociation("qcal", "Quorvane.Calibration"));
    const QString sample = m_dir.filePath("run 1.qcal");
    QFile file(sample);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("calibration 1\n");
    file.close();
    // gio may print other lines before the attribute, so the last line is taken. RunDesktopTool
    // has already trimmed the final line end; without that, the last section would be empty.
    EXPECT_EQ("standard::content-type: application/x-qcal",
              RunDesktopTool("gio", { "info", "-a", "standard::content-type", sample }).section('\n', -1).trimmed());
    EXPECT_EQ("quorvane-application.x-qcal.desktop",
              RunDesktopTool("xdg-mime", { "query", "default", "application/x-qcal" }));

    // A second type keeps the first's default.
    ASSERT_EQ(1, CGCFileTypeAccess::AddFileTypeAssociation("qpro", "Quorvane.Probe"));
    EXPECT_EQ("quorvane-application.x-qcal.desktop",
              RunDesktopTool("xdg-mime", { "query", "default", "application/x-qcal" }));
    EXPECT_EQ("quorvane-application.x-qpro.desktop",
              RunDesktopTool("xdg-mime", { "query", "default", "application/x-qpro" }));
}

} // namespace
