#pragma once
// Zip archives: files added to an archive (a new one, or an existing one that is updated), or an archive extracted
// into a folder, optionally with a password. Entries are deflated at level 9; a password enciphers the entries
// (AES-256 where the zip library offers it, else the traditional zip cipher); the password is passed as UTF-8.
// Extraction refuses an archive with any entry whose name would land outside the destination folder.
#include "platform/Arrays.h"

#include <QString>
#include <QStringList>

class ZipFile : public CObject
{
    DECLARE_SERIAL(ZipFile)

public:
    ZipFile() = default;
    explicit ZipFile(const QString& archivePath) : m_path(archivePath) {}

    void Serialize(CArchive& ar) override;
    const QString& GetPath() const { return m_path; }

    // Adds each file, or every file matching an entry that holds "*" or "?", under its file name. 1 when the
    // archive was written, 0 after a failure (a message was shown; the archive is then unchanged). A null or empty
    // password means none; flag is accepted for callers and changes nothing here.
    int AddFiles(const QStringList& files, int flag, const QString& password = QString());
    int AddFiles(const CStringArray& files, int flag, const QString& password = QString());
    // Extracts every entry into the folder (made when missing), replacing files of the same names. Non-zero on
    // success; 0 without a message when the file is not a zip archive, 0 after a message on any other failure. A
    // failure leaves the folder as it was: nothing is put in place before every entry was read whole.
    int ExtractFiles(const QString& destinationFolder, int flag, const QString& password = QString());

private:
    QString m_path;
};
