#pragma once
// The default model of a KUKA robot, used when the application starts without a context file: the KR 5 model file
// that ships in the program's "Robot Models" folder, with the KR 5 joint limits and every base and tool
// calibration flag set. The KUKA driver's BuildDefault is this.
#include "qorcore/foundation/QorLog.h"

#include <QString>

class Manipulator;

class KukaRobotDefault
{
public:
    // The model file below the program folder (which ends with '/').
    static QString ModelFile(const QString& programFolder);
    // Loads the model file into manip and sets the limits and flags. When the file cannot be read or holds fewer
    // than seven links, manip keeps the model it had (the engine's default) and the result is false.
    static bool BuildDefault(Manipulator& manip, const QString& programFolder, Qorcore::Log& log);
};
