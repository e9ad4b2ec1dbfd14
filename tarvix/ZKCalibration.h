#pragma once
// One calibration of the application: the engine's calibration (model, poses, modes, results) plus the identity
// the robot controller knows it by, the tool it uses and the tools it declared, when it was closed, whether it was
// closed successfully, and whether measured poses may still be added. Calibration files, archives, exports and the
// context file all hold its stored form.
#include "brontal/ManipulatorCalibration.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "tarvix/ZKToolData.h"

class ZKMeasurementResult;

// A local time as the controller-facing stamp keeps it (the fields of the system's broken-down local time).
struct ZKTimeStamp
{
    quint16 year = 0;
    quint16 month = 0;
    quint16 dayOfWeek = 0;
    quint16 day = 0;
    quint16 hour = 0;
    quint16 minute = 0;
    quint16 second = 0;
    quint16 milliseconds = 0;

    static ZKTimeStamp Now();
    bool operator==(const ZKTimeStamp&) const = default;
};

class ZKCalibration : public ManipulatorCalibration
{
    DECLARE_SERIAL(ZKCalibration)

public:
    ZKCalibration();
    ZKCalibration(const ZKCalibration& other);
    ~ZKCalibration() override;
    // Identity, tool id, valid flag, time stamp and tools, then the engine's part; the open flag stays.
    ZKCalibration& operator=(const ZKCalibration& other);
    // The engine's part only.
    ZKCalibration& operator=(const ManipulatorCalibration& other);

    // Version 2: the engine's stored form, then the version byte, ids, valid flag and stamp, gravity and tools.
    // A valid calibration whose tool is among its tools has that tool applied to its model after loading.
    void Serialize(CArchive& ar) override;

    void Open() { m_open = true; }
    void Close() { m_open = false; }
    bool IsOpen() const { return m_open; }
    bool IsValid() const { return m_valid; }

    // Adds the measured pose of a result (or replaces the pose of the same name) while the calibration is open.
    // False, with nothing changed, when the result is not valid, the calibration is closed, or the result
    // answers a request for another calibration (the calibration keeps the id it is filed under).
    // Callers hold the calibration lock.
    bool AddCalibrationPose(const ZKMeasurementResult& result);

    // Makes the tool the model's tool link and tool load; false when there is no such tool or no tool link.
    bool ApplyToolToModel(int toolId);

    // The inverse-kinematics settings that go with this calibration: the solver defaults in millimetres, with this
    // calibration's own optimisation parameters and orientation weight.
    ManipulatorInverseSolverParameters InverseSolverSettings() const;

    quint16 m_calibrationId = 0xFFFF;
    quint16 m_toolId = 0xFFFF;
    ZKToolDataMap m_toolDataMap;
    ZKTimeStamp m_timestamp;
    bool m_valid = false;

private:
    bool m_open = false;
};
