#pragma once
// Tells from a file name alone whether one of the CAD import paths can read the file: the broad 3D import of native
// and neutral formats, and the neutral-format translators (STEP, IGES, VDA-FS). Nothing is opened; only the
// extension counts, without regard to case.
#include <QString>

// 1 for a file of the broad 3D import, including ".PRT" and ".ASM" files carrying a version number after their
// extension (as "part.prt.12") and the compressed ".STP.Z"; 0 otherwise.
int IsHOOPS3DXFile(const QString& path);
// 1 for a STEP, IGES or VDA-FS file; 0 otherwise.
int IsHWFileMP(const QString& path);
