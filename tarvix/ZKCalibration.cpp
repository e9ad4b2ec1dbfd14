/*
 * Adds identity, tools, time stamp and validity to the engine's calibration, copying and storing
 * them along with the engine's part. Loading ends by putting the tool of a valid calibration on
 * the model, and measurement results become named poses while the calibration is open. Neither
 * copying nor storing carries the open flag.
 */
#include "tarvix/ZKCalibration.h"

#include "platform/CArchive.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"

#include <QDateTime>

#include <cmath>

IMPLEMENT_SERIAL(ZKCalibration, ManipulatorCalibration, 0)

ZKTimeStamp ZKTimeStamp::Now()
{
    // Date and time come from one reading of the clock, so a call at midnight cannot pair one
    // day's date with the other's time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    ZKTimeStamp stamp;
    stamp.year = quint16(date.year());
    stamp.month = quint16(date.month());
    stamp.dayOfWeek = quint16(date.dayOfWeek() % 7); // Sunday is 0
    stamp.day = quint16(date.day());
    stamp.hour = quint16(time.hour());
    stamp.minute = quint16(time.minute());
    stamp.second = quint16(time.second());
    stamp.milliseconds = quint16(time.msec());
    return stamp;
}

ZKCalibration::ZKCalibration()
{
    // The offset table is a tool of the manual dialogs; the application's solves never build it.
    buildOffsetTable = false;
}

// Starts from the default constructor, so the open flag, which the assignment leaves alone, is
// false in a copy.
ZKCalibration::ZKCalibration(const ZKCalibration& other) : ZKCalibration()
{
    *this = other;
}

ZKCalibration::~ZKCalibration() = default;

ZKCalibration& ZKCalibration::operator=(const ZKCalibration& other)
{
    if (&other == this)
        return *this;
    m_calibrationId = other.m_calibrationId;
    m_toolId = other.m_toolId;
    m_valid = other.m_valid;
    m_timestamp = other.m_timestamp;
    m_toolDataMap = other.m_toolDataMap;
    ManipulatorCalibration::operator=(other);
    return *this;
}

// The id stays, so a calibration filed in a map can take another's engine part and still match its
// key.
ZKCalibration& ZKCalibration::operator=(const ManipulatorCalibration& other)
{
    ManipulatorCalibration::operator=(other);
    return *this;
}

void ZKCalibration::Serialize(CArchive& ar)
{
    // The engine's part goes first in both directions, so the gravity and tool set further down
    // land on the model just loaded.
    ManipulatorCalibration::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(2) << WORD(m_calibrationId) << WORD(m_toolId);
        ar << m_valid;
        // Day of week and milliseconds are not stored and load as 0, so a loaded stamp can differ
        // from the one saved.
        ar << WORD(m_timestamp.year) << WORD(m_timestamp.month) << WORD(m_timestamp.day) << WORD(m_timestamp.hour)
           << WORD(m_timestamp.minute) << WORD(m_timestamp.second);
        Vector gravity = Model().GetGravityVectorInPart();
        gravity.Serialize(ar);
        m_toolDataMap.Serialize(ar);
        return;
    }

    BYTE version = 0;
    WORD calibrationId = 0;
    WORD toolId = 0;
    ar >> version >> calibrationId >> toolId;
    m_calibrationId = calibrationId;
    m_toolId = toolId;
    // Version 0 holds the ids and tools, 1 adds the valid flag and stamp, 2 adds gravity; fields
    // must be read in the order written.
    if (version >= 1) {
        bool valid = false;
        ZKTimeStamp stamp;
        ar >> valid >> stamp.year >> stamp.month >> stamp.day >> stamp.hour >> stamp.minute >> stamp.second;
        m_valid = valid;
        m_timestamp = stamp;
    } else {
        // Calibrations stored before validity was kept were only ever stored once solved.
        m_valid = true;
        m_timestamp = ZKTimeStamp::Now();
    }
    if (version >= 2) {
        Vector gravity;
        gravity.Serialize(ar);
        // A vector with no direction would be taken for straight up and bend every deflection the wrong way.
        if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z) || gravity.IsZero())
            ar.Fail(CArchiveException::genericException);
        Model().SetGravityVectorInPart(gravity);
    } else {
        Model().SetGravityVectorInPart(Vector(0.0, 0.0, -1.0));
    }
    // Must be read before the tool is applied, which looks it up in this map.
    m_toolDataMap.Serialize(ar);
    if (m_valid)
        ApplyToolToModel(m_toolId);
}

// The checks come before the first write, so a false return leaves the model unchanged. The tool
// link is the last segment: with 8 segments, index 7.
bool ZKCalibration::ApplyToolToModel(int toolId)
{
    ZKToolData tool;
    if (!m_toolDataMap.GetToolData(toolId, tool))
        return false;
    Manipulator& model = Model();
    if (model.GetSegmentCount() < 1)
        return false;
    auto* toolLink = dynamic_cast<Segment6DOF*>(&model.GetSegment(model.GetSegmentCount() - 1));
    if (!toolLink)
        return false;
    *toolLink = *tool.m_pToolSegment;
    ManipulatorDeflection load;
    load.Mass = tool.m_mass;
    load.CG = tool.m_cm;
    model.SetToolLoad(load);
    return true;
}

ManipulatorInverseSolverParameters ZKCalibration::InverseSolverSettings() const
{
    ManipulatorInverseSolverParameters settings;
    // Scaled before the calibration's own values are set, so those go in unscaled.
    settings.Scale(25.4);
    settings.Optimization = optimizationParameters;
    settings.orientationWeight = orientationWeight;
    return settings;
}

bool ZKCalibration::AddCalibrationPose(const ZKMeasurementResult& result)
{
    if (!result.m_valid)
        return false;
    // A result that arrives while the calibration is closed is dropped; saying so lets the controller see that
    // the point was not measured into the calibration.
    if (!m_open)
        return false;
    const ZKRequestMeasurement& request = result.m_request;
    // The calibration is filed under its id: a result for another id must not rename it.
    if (request.m_calibrationId != qint32(m_calibrationId))
        return false;
    // An id that does not fit 16 bits keeps the earlier tool; cast unchecked, -1 would become
    // 65535.
    if (request.m_toolId >= 0 && request.m_toolId <= 0xFFFF)
        m_toolId = quint16(request.m_toolId);

    auto pose = std::make_unique<ManipCalPose>();
    pose->JointValues = request.m_jointValues;
    pose->ComputedPoint = request.m_requestedFrame.GetTranslation();
    pose->Name = result.m_pointName;
    pose->MeasuredPoint = result.m_measuredPoint;
    pose->OrientationMeasured = result.m_frameFlag;
    pose->MeasuredToolTransform = result.m_measuredFrame;

    int index = -1;
    // Measuring Point_3 again overwrites that pose where it stands in the list instead of adding a
    // second one. A negative index is ruled out before the cast, which would turn -1 into a huge
    // number.
    if (FindPose(pose->Name, index) && index >= 0 && quint64(index) < poses.GetSize())
        poses.Get(quint64(index)) = *pose;
    else
        poses.Add(std::move(pose));
    return true;
}
