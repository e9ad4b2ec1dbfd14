#pragma once
// What happens when Qorcore is loaded: its process-wide objects are built by static initialisation (class
// registrations, the cancel flag, the translation table, the crash switch), then SetupQorcore starts the socket
// layer and the compression toolkit's pre-load looks for the toolkit's file.
#include <QString>

// Starts the socket layer; 1 when it started. Called once while the library loads.
int SetupQorcore();

namespace QorLibrary {
// The file name the toolkit pre-load looks for.
inline constexpr const char* kToolkitFileName = "PKArchive88u.dll";
// The four candidate folders, in order, below the given starting folder.
QStringList ToolkitCandidateFolders(const QString& startingFolder);
// Looks for the toolkit's file in the candidate folders of the current folder; returns whether one was found
// and leaves the current folder unchanged. Nothing is loaded: compression runs on zlib and libzip.
bool PreloadToolkit();
// The toolkit file found by the last pre-load, or empty.
QString ToolkitPath();
} // namespace QorLibrary
