#pragma once
// Operating-system services of the foundation: a snapshot of the machine's and this process's resources, the list
// of installed software, a launcher that starts a program or document and can wait for it, an outside version-control
// tool's check-out and check-in, and the registration of a document file type.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/foundation/SystemRegistry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QProcess;

// Byte counts as people read them: "%d bytes", "%d kB", "%d MB" (rounded) and "%.1f GB" from 1 GB on.
QString FormatNumBytes(std::uint64_t bytes);

// The machine's and this process's resources at one moment.
struct SystemSnapshot
{
    int memoryLoad = 0;                 // percentage of the physical memory in use
    std::uint64_t physicalTotal = 0;
    std::uint64_t physicalAvailable = 0;
    std::uint64_t physicalUsed = 0;
    int processes = 0;
    int threads = 0;
    int handles = 0;                    // open files of the whole system
    std::uint64_t workingSet = 0;       // this process's resident memory
    int appHandles = 0;                 // this process's open files
    int appMemoryPercent = 0;           // working set / physical memory, rounded
    QString operatingSystem;            // name and ", 64-bit" or ", 32-bit"
    QString osVersion;                  // "%d.%d (build %d) %s"
    QString processor;                  // "%s, %d processors"
};
// Fills the snapshot from the kernel's tables; false (snapshot unchanged) when any of them cannot be read.
bool ReadSystemSnapshot(SystemSnapshot& snapshot);
// The processor architecture as the system-information window names it, from the kernel's machine name.
QString ArchitectureName(const QString& machine);

// The installed software: parallel lists of names and install folders (empty where none is known), read from the
// package database.
class InstalledSoftware
{
public:
    // statusFile: the package manager's status database.
    explicit InstalledSoftware(const QString& statusFile = QStringLiteral("/var/lib/dpkg/status"));
    virtual ~InstalledSoftware() = default;

    // Reads the list again; false (both lists empty) when the database cannot be read.
    bool BuildList();
    // Adds the installed packages of a status database's text, in the order they appear.
    static void ParseStatus(const QByteArray& text, CStringArray& names, CStringArray& folders);

    const CStringArray& Names() const { return m_names; }
    const CStringArray& Folders() const { return m_folders; }

private:
    QString m_statusFile;
    CStringArray m_names;
    CStringArray m_folders;
};

// Starts a program or opens a document; in the waiting mode it holds the process until it ends, and the user
// interface may meanwhile ask whether it runs, read its exit code or kill it.
class CAppLauncher
{
public:
    enum AppLaunchMode { WaitForExit = 0, StartOnly = 1 };

    explicit CAppLauncher(int killOnDestruction = 0);
    CAppLauncher(const CAppLauncher& other);
    CAppLauncher& operator=(const CAppLauncher& other);
    virtual ~CAppLauncher();

    // file: a program (started with the arguments, in folder when given) or a document (handed to the desktop's
    // opener). Variables written $NAME or ${NAME} in the file name are expanded. 0 for an empty file or one that
    // cannot be started; in the waiting mode 1 once the program has ended.
    int Launch(const QString& file, const QStringList& arguments = {}, const QString& folder = {},
               unsigned short showCommand = 1, AppLaunchMode mode = StartOnly, int pumpMessages = 0);
    int IsRunning() const;
    // code := 0; with a held process its exit code (259 while it still runs) and 1; otherwise 0.
    int GetExitCode(unsigned long& code) const;
    void Kill(unsigned exitCode);
    QProcess* GetHandle() const { return m_process.get(); }
    operator QProcess*() const { return GetHandle(); }

private:
    int m_killOnDestruction;
    std::shared_ptr<QProcess> m_process;
};

// Check-out and check-in through the version-control tool's programs.
class VersionControl
{
public:
    VersionControl(const VersionControl&) {}
    // Tries for up to 10 seconds to make the file writable, running the check-out program between tries.
    static int CheckOut(const QString& path);
    // Runs the check-in program with "-c:<comment>" and the path as separate arguments; whether it could start.
    static int CheckIn(const QString& path, const QString& comment);
    // The programs used ("checkout" and "checkin" from the search path by default); empty restores the default.
    static void SetPrograms(const QString& checkOut, const QString& checkIn);

private:
    VersionControl() = default;
    virtual ~VersionControl() = default;
};

// A document file type and the program that opens it, registered in the system's key store under
// HKEY_CLASSES_ROOT and with the desktop (DesktopFileTypes): RegSetExtension also gives the desktop the type (the
// content type, else "application/x-<extension>") with the description and the extension's pattern, and
// RegSetDocumentType the program that opens it (the shell open command, else the document's) with the default icon.
// The Reg... operations return 1 when every value they had to write into the key store was written; what fails in the
// desktop's registration is logged.
class CGCFileTypeAccess : public CObject
{
    DECLARE_DYNCREATE(CGCFileTypeAccess)
public:
    CGCFileTypeAccess() = default;

    QString GetExtension() const { return m_extension; }
    QString GetContentType() const { return m_contentType; }
    QString GetShellOpenCommand() const { return m_shellOpenCommand; }
    QString GetShellNewCommand() const { return m_shellNewCommand; }
    QString GetShellNewFileName() const { return m_shellNewFileName; }
    QString GetDocumentClassName() const { return m_documentClassName; }
    QString GetDocumentDescription() const { return m_documentDescription; }
    QString GetDocumentCLSID() const { return m_documentCLSID; }
    QString GetDocumentCurrentVersion() const { return m_documentCurrentVersion; }
    QString GetDocumentDefaultIcon() const { return m_documentDefaultIcon; }
    QString GetDocumentShellOpenCommand() const { return m_documentShellOpenCommand; }
    void SetExtension(const QString& v) { m_extension = v; }
    void SetContentType(const QString& v) { m_contentType = v; }
    void SetShellOpenCommand(const QString& v) { m_shellOpenCommand = v; }
    void SetShellNewCommand(const QString& v) { m_shellNewCommand = v; }
    void SetShellNewFileName(const QString& v) { m_shellNewFileName = v; }
    void SetDocumentClassName(const QString& v) { m_documentClassName = v; }
    void SetDocumentDescription(const QString& v) { m_documentDescription = v; }
    void SetDocumentCLSID(const QString& v) { m_documentCLSID = v; }
    void SetDocumentCurrentVersion(const QString& v) { m_documentCurrentVersion = v; }
    void SetDocumentDefaultIcon(const QString& v) { m_documentDefaultIcon = v; }
    void SetDocumentShellOpenCommand(const QString& v) { m_documentShellOpenCommand = v; }

    virtual void ClearAllData();
    virtual int RegSetAllInfo();
    virtual int RegSetExtension();
    virtual int RegSetDocumentType();
    virtual int RegSetCLSID();
    virtual int RegSetShellInfo();

    // Registers the running program as the opener of files with the extension, under the class name.
    static int AddFileTypeAssociation(const QString& extension, const QString& className);

protected:
    // 0 (and errno EINVAL) for an empty key; otherwise whether the string value was written.
    int SetRegistryValue(HKEY root, const QString& subKey, const QString& valueName, const QString& value);

private:
    QString m_extension;
    QString m_contentType;
    QString m_shellOpenCommand;
    QString m_shellNewCommand;
    QString m_shellNewFileName;
    QString m_documentClassName;
    QString m_documentDescription;
    QString m_documentCLSID;
    QString m_documentCurrentVersion;
    QString m_documentDefaultIcon;
    QString m_documentShellOpenCommand;
};

// The user's default printer, kept as the print system keeps it per user: the "Default" line of the options file
// (~/.cups/lpoptions), the PRINTER variable taking precedence when set. name := the printer's name when it fits in
// *size characters with a terminating zero; *size := the characters needed. 0 when there is none or it did not fit.
int DPGetDefaultPrinter(QString& name, unsigned long* size);
// Makes the named printer the user's default, the rest of the options file kept; 0 for an empty name or when the
// file cannot be written.
int DPSetDefaultPrinter(const QString& name);
// The options file used (tests put one of their own in its place); empty restores the default.
void SetPrinterOptionsFile(const QString& path);
