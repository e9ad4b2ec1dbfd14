#pragma once
// The reporter's work, apart from its windows: write the dump of the failed process into the diagnostic folder,
// release the failed process, and append the user's contact details to the dump or delete it.
#include "ostrel/CmdLineInfo.h"

#include <QByteArray>
#include <QString>
#include <mutex>

class OstrelReport
{
public:
    explicit OstrelReport(const CmdLineInfo& info);

    // The user's diagnostic folder "<temp>/Quorvane-<user id>" ($TMPDIR, else /tmp), only the user's own:
    // made with mode 0700, and refused when it exists but belongs to someone else or is a link.
    static QString DiagnosticFolder();
    // "<executable base name without its extension>-<%04X>.dmp".
    static QString DumpFileName(const QString& executable, unsigned number);
    // The contact block appended to a dump: UTF-16 little-endian, no byte-order mark, no terminator.
    static QByteArray ContactBlock(const QString& name, const QString& email, const QString& info);

    // Writes the dump; the log tells what happened. True when the dump was written.
    bool WriteDump();
    // Sets the failed process's event, so that it continues and ends itself.
    void ReleaseFailedProcess();
    // Appends the contact block to the dump and records folder and file in the log; false when the dump could
    // not be opened for appending.
    bool AppendContactBlock(const QString& name, const QString& email, const QString& info);
    bool DeleteDump();

    bool DumpWritten() const { return m_dumpWritten; }
    QString Folder() const { return m_folder; }
    QString FileName() const { return m_fileName; }
    QString FilePath() const { return m_filePath; }
    QString Log() const;

private:
    void AppendLog(const QString& text);

    CmdLineInfo m_info;
    bool m_dumpWritten = false;
    QString m_folder;
    QString m_fileName;
    QString m_filePath;
    mutable std::mutex m_logLock;
    QString m_log;
};
