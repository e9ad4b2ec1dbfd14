/*
 * Turns a MIME type, an extension and a command line into per-user desktop registration files,
 * checking the input before writing. RegisterType builds the package XML. RegisterOpener converts
 * the command with ExecLine, writes the desktop entry and only then merges a line into
 * mimeapps.list, so the list is not pointed at an entry that failed to be written. The file names
 * come from the type by the same '/' to '.' replacement. A failed write ends the registration with
 * false, while a failing update tool is only logged.
 */
#include "qorcore/foundation/DesktopFileTypes.h"

#include "qorcore/foundation/ConsoleProgram.h"
#include "qorcore/foundation/TextFileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <utility>

Q_LOGGING_CATEGORY(lcFileTypes, "qor.filetypes")

namespace {

// The organisation's prefix keeps our files apart from other programs' in the shared folders.
const QString kFileTypePrefix = QStringLiteral("quorvane-");
// mimeapps.list is the user's own file, rewritten whole: one larger than this is left alone rather than cut short.
constexpr qint64 kMaxMimeAppsBytes = 1 << 20;
// The lines of a failing tool's output that go into the log.
constexpr qsizetype kLoggedToolLines = 3;

// Top-level types never hold a '.', so the '.' that joins type and subtype in our file names keeps them apart.
const QRegularExpression& TypePattern()
{
    // Upper case does not match, so "Text/Plain" is refused while MimeTypeFor's lower-case result
    // passes. The sets also leave out '=', ';' and a second '/', which lets the type go unescaped
    // into a list line, a MimeType value and a file name.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9+-]{0,62}/[a-z0-9][a-z0-9._+-]{0,126}$"));
    return pattern;
}

// Characters that make a pattern of the glob or break the subtype made from the extension are refused.
const QRegularExpression& ExtensionPattern()
{
    // The first character must be a letter or digit: "tar.gz" passes and gives the pattern
    // "*.tar.gz", whereas ".gz" with its leading dot is refused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,126}$"));
    return pattern;
}

// Guards the values that go into line-based files, where a line break would end the value and
// start a new key. Tab and DEL count as control characters too; an empty text has none.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A desktop entry's arguments are quoted when they hold any of these, or are empty.
bool NeedsQuoting(const QString& argument)
{
    // '%' is not in this set because ExecLine deals with it by doubling, not by quoting. An empty
    // argument needs the quotes to survive at all, since arguments are joined by single blanks.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

// A desktop entry's string value: a backslash is written doubled (values here hold no control characters).
QString EntryValue(const QString& text)
{
    // For Exec this comes on top of ExecLine's own escaping: one backslash inside a quoted
    // argument leaves ExecLine as two and stands in the file as four. A reader undoes the two
    // layers in the reverse order.
    QString escaped = text;
    return escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Only a trailing comma with a whole number is cut: "app.ico,3" and "app.ico,-12" both become
// "app.ico", while "a,b.png" stays as it is.
QString StripIconIndex(const QString& icon)
{
    static const QRegularExpression index(QStringLiteral(",-?[0-9]+$"));
    QString path = icon;
    return path.remove(index);
}

QByteArray PackageXml(const QString& mimeType, const QString& extension, const QString& comment)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Set before the first element is started, so the declaration lands on mime-info and its
    // children share the namespace.
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    if (!comment.isEmpty())
        writer.writeTextElement(QStringLiteral("comment"), comment);
    if (!extension.isEmpty()) {
        writer.writeEmptyElement(QStringLiteral("glob"));
        writer.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + extension);
    }
    // Closes the mime-type and mime-info elements still open here; the glob element needs no
    // closing because it was started as an empty one.
    writer.writeEndDocument();
    return xml;
}

// Expects exec to be ExecLine's result and mimeType to have passed ValidType, since the type is
// written without escaping.
QByteArray DesktopEntry(const QString& name, const QString& exec, const QString& icon, const QString& mimeType)
{
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=") + EntryValue(name) + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + EntryValue(exec) + QLatin1Char('\n');
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=") + EntryValue(icon) + QLatin1Char('\n');
    // MimeType holds a list, whose items each end with a semicolon, even a single one.
    entry += QStringLiteral("MimeType=") + mimeType + QStringLiteral(";\n");
    // The entry exists to open documents; it is no program of its own for the menus.
    entry += QStringLiteral("NoDisplay=true\n");
    return entry.toUtf8();
}

bool WriteLogged(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (WriteFileWhole(path, bytes, error))
        return true;
    qCWarning(lcFileTypes).noquote() << "file type not registered with the desktop:" << error;
    return false;
}

// The current text of mimeapps.list (empty when there is none yet); false when it exists but cannot be read whole.
bool ReadMimeApps(const QString& path, QByteArray& text)
{
    QFile file(path);
    // A missing file counts as success and leaves text untouched, so the caller's empty array
    // becomes the starting point for a new list.
    if (!file.exists())
        return true;
    if (file.size() > kMaxMimeAppsBytes) {
        qCWarning(lcFileTypes).noquote() << QStringLiteral("%1 is larger than %2 bytes and was left as it is")
                                                .arg(QDir::toNativeSeparators(path))
                                                .arg(kMaxMimeAppsBytes);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFileTypes).noquote()
            << QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Asking for one byte more than the limit shows when the file has grown since the size check:
    // 1048577 bytes read means it is too large, and a cut text must not be written back over the
    // user's file.
    text = file.read(kMaxMimeAppsBytes + 1);
    return text.size() <= kMaxMimeAppsBytes && file.error() == QFileDevice::NoError;
}

} // namespace

// writableLocation gives an empty string when it cannot determine a folder; ValidType checks for
// that at each registration.
DesktopFileTypes::DesktopFileTypes()
    : DesktopFileTypes(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
{}

DesktopFileTypes::DesktopFileTypes(QString dataHome, QString configHome)
    : m_dataHome(std::move(dataHome)), m_configHome(std::move(configHome))
{}

// The content type wins even when an extension is given: "Image/PNG" with "foo" gives "image/png",
// and "Foo" alone gives "application/x-foo". The result is not checked against the type pattern
// here.
QString DesktopFileTypes::MimeTypeFor(const QString& contentType, const QString& extension)
{
    if (!contentType.isEmpty())
        return contentType.toLower();
    if (!extension.isEmpty())
        return QStringLiteral("application/x-") + extension.toLower();
    return {};
}

QString DesktopFileTypes::DesktopEntryId(const QString& mimeType)
{
    // "text/plain" becomes "quorvane-text.plain.desktop". The replacement works on a copy because
    // replace changes its string in place.
    return kFileTypePrefix + QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('.')) + QStringLiteral(".desktop");
}

QString DesktopFileTypes::PackagePath(const QString& mimeType) const
{
    return m_dataHome + QStringLiteral("/mime/packages/") + kFileTypePrefix
           + QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('.')) + QStringLiteral(".xml");
}

QString DesktopFileTypes::DesktopEntryPath(const QString& mimeType) const
{
    // Built from DesktopEntryId so that the file on disk and the name in mimeapps.list cannot
    // drift apart.
    return m_dataHome + QStringLiteral("/applications/") + DesktopEntryId(mimeType);
}

QString DesktopFileTypes::MimeAppsPath() const
{
    return m_configHome + QStringLiteral("/mimeapps.list");
}

bool DesktopFileTypes::ValidType(const QString& mimeType) const
{
    // With an empty folder the paths built later would begin at the file system's root, such as
    // "/mime/packages/", so this is ruled out before the type is looked at.
    if (m_dataHome.isEmpty() || m_configHome.isEmpty()) {
        qCWarning(lcFileTypes) << "file type not registered with the desktop: the user has no data or settings folder";
        return false;
    }
    if (TypePattern().match(mimeType).hasMatch())
        return true;
    qCWarning(lcFileTypes).noquote() << QStringLiteral("file type not registered with the desktop: \"%1\" is not a "
                                                       "MIME type (type/subtype, in letters, digits and . _ + -)")
                                            .arg(mimeType);
    return false;
}

bool DesktopFileTypes::RegisterType(const QString& mimeType, const QString& extension, const QString& comment) const
{
    if (!ValidType(mimeType))
        return false;
    // An empty extension is allowed and gives a package without a file name pattern.
    if (!extension.isEmpty() && !ExtensionPattern().match(extension).hasMatch()) {
        qCWarning(lcFileTypes).noquote() << QStringLiteral("file type not registered with the desktop: the extension "
                                                           "\"%1\" cannot be a file name pattern")
                                                .arg(extension);
        return false;
    }
    // XML 1.0 has no way to hold most control characters, not even as character references.
    if (HasControlCharacter(comment)) {
        qCWarning(lcFileTypes)
            << "file type not registered with the desktop: its description holds a control character";
        return false;
    }
    if (!WriteLogged(PackagePath(mimeType), PackageXml(mimeType, extension, comment)))
        return false;
    // The tool gets the mime folder, the parent of the packages folder just written to. Its
    // outcome does not change the result.
    RunUpdateTool(QStringLiteral("update-mime-database"), m_dataHome + QStringLiteral("/mime"));
    return true;
}

bool DesktopFileTypes::RegisterOpener(const QString& mimeType, const QString& command, const QString& icon) const
{
    if (!ValidType(mimeType))
        return false;
    QString exec;
    if (!ExecLine(command, exec)) {
        qCWarning(lcFileTypes).noquote()
            << QStringLiteral("no opener registered with the desktop for %1: the command \"%2\" cannot be a desktop "
                              "entry's command line")
                   .arg(mimeType, command);
        return false;
    }
    const QString iconPath = StripIconIndex(icon);
    if (HasControlCharacter(iconPath)) {
        qCWarning(lcFileTypes).noquote()
            << QStringLiteral("no opener registered with the desktop for %1: its icon holds a control character")
                   .arg(mimeType);
        return false;
    }
    // The entry's visible name is the program's file name: a command starting with "/opt/My
    // App/view" in quotes gives "view". ExecLine has already made sure that a first argument
    // exists.
    const QString name = QFileInfo(QProcess::splitCommand(command).value(0)).fileName();
    if (!WriteLogged(DesktopEntryPath(mimeType), DesktopEntry(name, exec, iconPath, mimeType)))
        return false;
    QByteArray mimeApps;
    // The order of the two conditions matters: a list that could not be read whole stops here and
    // is not overwritten with a text holding just the new line.
    if (!ReadMimeApps(MimeAppsPath(), mimeApps)
        || !WriteLogged(MimeAppsPath(), UpdatedMimeApps(mimeApps, mimeType, DesktopEntryId(mimeType))))
        return false;
    RunUpdateTool(QStringLiteral("update-desktop-database"), m_dataHome + QStringLiteral("/applications"));
    return true;
}

bool DesktopFileTypes::ExecLine(const QString& command, QString& exec)
{
    if (HasControlCharacter(command))
        return false;
    // From here on the grouping quotes are gone and each argument is plain text; quotes are added
    // again below by the desktop entry's own rules.
    const QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return false;
    const QString placeholder = QStringLiteral("%1");
    const QString fieldCode = QStringLiteral("%f");
    QStringList written;
    int placeholders = 0;
    for (const QString& argument : arguments) {
        const int here = int(argument.count(placeholder));
        // Counted over the whole command, so two arguments with one placeholder each are refused
        // just like one argument with two.
        placeholders += here;
        // A field code inside quotes is not expanded, so a placeholder may only stand in an argument that needs none.
        if (placeholders > 1 || (here > 0 && argument != placeholder && NeedsQuoting(argument)))
            return false;
        // Splitting at the placeholder first keeps its '%' from being doubled with the others.
        // "--file=%1" splits into "--file=" and an empty piece and is joined as "--file=%f", while
        // "50%" becomes "50%%", a literal percent sign in an Exec value.
        QStringList pieces = argument.split(placeholder);
        for (QString& piece : pieces)
            piece.replace(QLatin1Char('%'), QStringLiteral("%%"));
        QString text = pieces.join(fieldCode);
        if (here == 0 && NeedsQuoting(argument)) {
            QString quoted;
            // Within double quotes these four characters need a backslash before them: the
            // argument a"b c is written as "a\"b c".
            for (const QChar c : text) {
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                    quoted += QLatin1Char('\\');
                quoted += c;
            }
            text = QLatin1Char('"') + quoted + QLatin1Char('"');
        }
        written << text;
    }
    // Assigned only on success, so a refused command leaves the caller's string as it was.
    exec = written.join(QLatin1Char(' '));
    return true;
}

QByteArray DesktopFileTypes::UpdatedMimeApps(const QByteArray& text, const QString& mimeType, const QString& desktopId)
{
    QList<QByteArray> lines = text.split('\n');
    // A text ending in a line break splits into one empty piece too many. Dropping it lets the
    // return add exactly one final break: "a" plus a break comes back unchanged. An empty text
    // leaves no lines at all.
    if (lines.back().isEmpty())
        lines.removeLast();
    const QByteArray type = mimeType.toUtf8();
    const QByteArray entry = type + '=' + desktopId.toUtf8();

    // The group's own lines lie between header and end, where end is the next line starting with
    // '[' or the end of the text.
    qsizetype header = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.startsWith('['))
            continue;
        // Tested before the name, so a second group with the same title ends the first one; only
        // the first is edited.
        if (header >= 0) {
            end = i;
            break;
        }
        if (line == "[Default Applications]")
            header = i;
    }
    if (header < 0) {
        // A blank line sets the new group apart from what stands before it, unless the text is
        // empty or already ends in one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QByteArray());
        lines << QByteArray("[Default Applications]") << entry;
    } else {
        // A new line goes below the last non-blank line, ahead of the blanks that separate the
        // groups. With the header at 0, an entry at 1 and a blank at 2, it is inserted at 2; in an
        // empty group it lands right under the header.
        qsizetype replaced = -1, lastFilled = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            const qsizetype equals = lines[i].indexOf('=');
            // The key must match the whole type, so a commented-out line starting with '#' is
            // kept. A match is replaced entirely, including any further programs listed after the
            // '='.
            if (equals > 0 && lines[i].left(equals).trimmed().compare(type, Qt::CaseInsensitive) == 0) {
                if (replaced >= 0) {
                    // A second line for the type would contradict the first: it goes.
                    lines.removeAt(i--);
                    // The lines below have moved up by one, so end moves too, or the loop would
                    // run into the next group. Stepping i back makes the next round look at the
                    // line that took the removed one's place.
                    --end;
                    continue;
                }
                lines[i] = entry;
                replaced = i;
            }
            if (!lines[i].trimmed().isEmpty())
                lastFilled = i;
        }
        if (replaced < 0)
            lines.insert(lastFilled + 1, entry);
    }
    return lines.join('\n') + '\n';
}

// Returns nothing because the registration files are already in place when it runs; each way of
// failing ends in a warning.
void DesktopFileTypes::RunUpdateTool(const QString& tool, const QString& folder) const
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qCWarning(lcFileTypes).noquote()
            << QStringLiteral("%1 is not installed: %2 was not updated").arg(tool, QDir::toNativeSeparators(folder));
        return;
    }
    unsigned long exitCode = 0;
    CStringArray output;
    // Program and folder are separate arguments, so a folder name with blanks needs no quoting.
    if (!RunConsoleAppSilently({ program, folder }, exitCode, output)) {
        qCWarning(lcFileTypes).noquote() << QStringLiteral("%1 could not be started: %2 was not updated")
                                                .arg(program, QDir::toNativeSeparators(folder));
        return;
    }
    if (exitCode == 0)
        return;
    QStringList said;
    for (qsizetype i = 0; i < output.GetSize() && i < kLoggedToolLines; ++i)
        said << output[i];
    qCWarning(lcFileTypes).noquote() << QStringLiteral("%1 %2 ended with exit code %3: %4")
                                            .arg(program, QDir::toNativeSeparators(folder))
                                            .arg(exitCode)
                                            .arg(said.join(QStringLiteral(" / ")));
}
