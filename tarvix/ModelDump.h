#pragma once
// The readable report of the active calibration that a service engineer opens from the Diagnostics menu: joint
// limits, the tool load and gravity, every link's parameters and frames, the inverse-kinematics settings, the
// declared tools, and the calibration's results with each pose. Each section writer appends its lines to the open
// file; the caller holds the calibration lock while one runs.
#include <QIODevice>

class ZKCalibration;

class ModelDump
{
public:
    static void DumpJointLimits(QIODevice& file, const ZKCalibration& cal);
    static void DumpManipulatorDeflectionData(QIODevice& file, const ZKCalibration& cal);
    static void DumpManipulatorSegmentData(QIODevice& file, const ZKCalibration& cal);
    static void DumpOptimizationParameters(QIODevice& file, const ZKCalibration& cal);
    static void DumpToolData(QIODevice& file, const ZKCalibration& cal);
    static void DumpCalibrationData(QIODevice& file, const ZKCalibration& cal);

    // Tools numbered from this one on are left out of the tool section.
    static constexpr int kListedTools = 50;
};
