#pragma once
// Document file types registered with the desktop for the current user, in the freedesktop.org forms that file
// managers and the desktop's own tools read: a shared-mime-info package (the type, its comment and its file name
// pattern) under <data>/mime/packages, a desktop entry for the program that opens the type under
// <data>/applications, and the type's default program in <config>/mimeapps.list. After a change the desktop's
// update tools (update-mime-database, update-desktop-database) are run on those folders, with an argument vector.
//
// Each file appears whole or not at all. Nothing here is reported to the caller beyond a bool: what went wrong (a
// name that cannot be written into these forms, a file that cannot be written, an update tool that is missing or
// fails) is logged under the category "qor.filetypes".
#include <QByteArray>
#include <QString>

class DesktopFileTypes
{
public:
    // The user's own folders: XDG_DATA_HOME and XDG_CONFIG_HOME (~/.local/share and ~/.config when unset).
    DesktopFileTypes();
    DesktopFileTypes(QString dataHome, QString configHome);

    // The type a file type is registered under: the content type when one is given, else "application/x-" and the
    // extension, both in lower case; empty when there is neither.
    static QString MimeTypeFor(const QString& contentType, const QString& extension);

    // Writes the type's package (the comment left out when empty, the pattern "*.<extension>" when an extension is
    // given) and updates the MIME database. False when nothing could be registered.
    bool RegisterType(const QString& mimeType, const QString& extension, const QString& comment) const;
    // Writes a desktop entry that opens the type with the command (a command line whose "%1" stands for the file,
    // blanks separating arguments and double quotes grouping them) and the icon, makes it the type's default
    // program (the other lines of mimeapps.list kept) and updates the desktop database. An icon given as
    // "<path>,<index>" loses its index. False when nothing could be registered.
    bool RegisterOpener(const QString& mimeType, const QString& command, const QString& icon) const;

    // Where the type's files go.
    QString PackagePath(const QString& mimeType) const;
    QString DesktopEntryPath(const QString& mimeType) const;
    QString MimeAppsPath() const;
    // The name of the type's desktop entry, as mimeapps.list names it.
    static QString DesktopEntryId(const QString& mimeType);

    // The desktop entry's Exec value for a command line: "%1" becomes the file's field code %f, arguments that need
    // it are quoted and escaped. False when the command cannot be expressed there: no program, a control
    // character, more than one file placeholder, or a placeholder inside an argument that needs quoting.
    static bool ExecLine(const QString& command, QString& exec);
    // mimeapps.list's text with the type's default program set to the entry: the type's line in the
    // "[Default Applications]" group replaced (or added, with the group when it is missing); every other line kept.
    static QByteArray UpdatedMimeApps(const QByteArray& text, const QString& mimeType, const QString& desktopId);

private:
    bool ValidType(const QString& mimeType) const;
    void RunUpdateTool(const QString& tool, const QString& folder) const;

    QString m_dataHome;
    QString m_configHome;
};
