#pragma once
// Free helpers of the library: keeping events flowing during long work, folders and files (with retries while a
// file is locked and a stop on StopNow), console programs run with their output captured, developer switches,
// error texts and zero-filled memory blocks. Paths use '/' as their separator.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>

class CException;
class QObject;

// True on the thread the application object lives on; false without an application object.
bool OnApplicationThread();
// Delivers every event waiting for the object (for every object of the calling thread when null); never waits.
void ProcessWaitingMessages(QObject* window = nullptr);
// Waits the given time; with pump set, the thread's events are delivered meanwhile.
void Delay(double seconds, int pump);

// Folders.
int DoesDirectoryExist(const QString& path);
// Creates every missing folder of the text before the last '/'; 0 when that cannot be done.
int EnsureDirectoryExists(const QString& path);
int GetDirectoryFromFilePath(const QString& path, QString& folder, int create);
int GetFilesInDirectory(const QString& pattern, CStringArray* list, int withFolders);
int GetDirectoriesInDirectory(const QString& pattern, CStringArray* list);
void FindAllFilesRecursive(const QString& folder, CStringArray& files, const QString& pattern);
void RemoveEmptySubdirectories(const QString& folder);
int RemoveOldFiles(const QString& pattern, int days, std::uint64_t* count, std::uint64_t* bytes);
int CopyDir(const QString& source, const QString& destination, QString& error, int recursive, int showProgress);

// Robust file operations: retries while the file is locked, stops as soon as StopNow is set.
int RobustFileCopy(const QString& source, const QString& destination, QString& error, int checkSource);
std::FILE* RobustFOpen(const QString& path, const QString& mode, QString& error, int checkExists);
int RobustFileDelete(const QString& path, QString& error, int checkExists);
// Gives a complete file its final name in one step, never replacing a file that already has that name: false, with
// the reason in error, when that cannot be done; targetExists (when given) tells whether the name was taken.
bool RenameWithoutReplacing(const QString& source, const QString& target, QString& error,
                            bool* targetExists = nullptr);

// Text files and names.
void LoadTextFileToStringArray(const QString& path, CStringArray& lines);
void LoadTextFileToString(const QString& path, QString& text);
QString UniqueFilename(const QString& name);
template <typename... Args>
QString FormatUniqueFilename(const QString& format, const Args&... args)
{
    return UniqueFilename(QorFormat(format, args...));
}

// Runs a program (its path and arguments, never through a shell) without a window, with standard output and
// error captured into output line by line; exitCode receives its exit code. 0 when it could not be started.
int RunConsoleAppSilently(const QStringList& commandLine, unsigned long& exitCode, CStringArray& output);

// 1 when the command line holds "-DEV:" followed by that name (case ignored).
int IsDevFlagSet(const QString& name);
// Reads the switches from the given command line instead of the process's (for tests and embedding programs).
void SetDevFlagCommandLine(const QStringList& arguments);

// Error texts: "%s (%d)" of the calling thread's last system error (errno), "unknown error (%d)" when the system
// has no text, empty when there is no error.
QString GetLastErrorString();
QString GetMFCExceptionString(const CException& exception);

// Zero-filled memory blocks that know their size.
void* AllocZeroed(int size);
// Resizes a block from AllocZeroed; bytes beyond the old size are zero. Size 0 frees it and returns null. When
// memory runs out the old block stays valid and null is returned.
void* ReallocZeroed(void* block, int size);
void FreeZeroed(void* block);
