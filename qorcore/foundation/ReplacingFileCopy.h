#pragma once
// One file copied so that its target is either the old file or the complete copy, never a half-written file.
#include <QString>

// Copies into a temporary file beside the target and renames it over the target only when complete, so an
// interrupted copy never leaves a half file in its place. With cancellable set, StopNow ends the copy (ECANCELED).
// Sets errno on failure.
bool CopyFileReplacing(const QString& source, const QString& destination, bool cancellable);
