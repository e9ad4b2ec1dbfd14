#pragma once
// Free helpers over the operating system: key-and-value reads, opening a document with the desktop's program,
// version texts, the running processes, a ping, the installed managed runtimes and the machine's name.
// Every outside program is started with an argument vector, never through a shell.
#include "platform/Arrays.h"
#include "qorcore/foundation/SystemRegistry.h"

#include <QString>

// value := the string under HKEY_CURRENT_USER\subKey; false when it is missing or longer than the 260 bytes the
// callers make room for.
bool GetRegistryString(const QString& subKey, const QString& valueName, QString& value);
// text := the key's default value (empty when it cannot be read or exceeds 129 characters); returns the error of
// opening the key (0 when it exists).
long GetRegKey(HKEY root, const QString& subKey, QString& text);

// Opens a local document with its associated program. A file that cannot be read is reported in a box
// ("Could not find file:") and gives 0. When the desktop's opener cannot be started, the command registered for
// ".htm" documents is used, the file passed as one argument. The show command is kept for callers; the desktop
// decides how the window appears.
int GotoURL(const QString& file, int showCommand);
// The product version of an executable: "UNKNOWN", since executables here carry no version resource.
QString GetExeVersionString(const QString& path);

// names := the base names of the running processes whose executable can be read (at most 4096 are looked at).
void GetRunningProcessNames(CStringArray& names);
// 1 when a running process has that base name, case ignored; 0 for an empty name.
int IsProcessRunning(const QString& name);
// Pings the host count times, waiting timeoutMs (whole seconds, at least one) for each answer; 1 when the ping
// program ran and ended with exit code 0 (an answer came). A count of 0, or a host that is empty, starts with '-' or
// holds anything but name and address characters, is refused with 0 and nothing is run.
int DoPingCommand(const QString& host, unsigned long count, unsigned long timeoutMs);

// The installed managed runtimes ("8.0.1" and the like, at most three parts), from the runtime host's own list;
// empty when no runtime host is installed.
void GetInstalledDotNetVersions(CStringArray& versions);
int IsDotNet2Installed();

// The local host's name, or empty. (The machine's address is GetMyIP of the link library.)
QString GetMyHostname();

// The outside programs these helpers start; tests put fakes in their place. An empty path restores the default.
enum class SystemProgram { DesktopOpener, Ping, RuntimeHost };
void SetSystemProgram(SystemProgram which, const QString& path);
QString SystemProgramPath(SystemProgram which);
