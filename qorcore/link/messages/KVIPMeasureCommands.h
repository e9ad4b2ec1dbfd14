#pragma once
// The commands that steer a measurement between the host and an instrument interface: requests for a single
// point, a specified geometry, an edge, a tracked tape, a distance or a scan perimeter, the measure button,
// removal of the last measurement, context-sensitive notifications, targeting status, beam recovery, azimuth
// offsets and servo views. Apart from the names given, their values mean what the host says; they are carried.
#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/math/Vector.h"
#include "qorcore/math/VectorArray.h"

#include <QString>

class KVIPMeasRequest : public CObject
{
    DECLARE_SERIAL(KVIPMeasRequest)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    BYTE m_flag = 0;
    QString m_text;
};

// A single point measured at a named target; its names are stored exactly as a group target stores them.
class KVIPMeasureSinglePointHere : public CObject
{
    DECLARE_SERIAL(KVIPMeasureSinglePointHere)
public:
    void Serialize(CArchive& ar) override;

    KVIPGroupTarget m_target;
};

class KVIPMeasureSpecifiedGeometry : public CObject
{
    DECLARE_SERIAL(KVIPMeasureSpecifiedGeometry)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasureSpecifiedGeometry() = default;
    KVIPMeasureSpecifiedGeometry(const KVIPMeasureSpecifiedGeometry& other) = default;
    KVIPMeasureSpecifiedGeometry& operator=(const KVIPMeasureSpecifiedGeometry& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3;
};

class KVIPMeasureEdge : public CObject
{
    DECLARE_SERIAL(KVIPMeasureEdge)
public:
    static constexpr BYTE kVersion = 1;

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3;
    QString m_text4; // [since 1]
    Vector m_vector1;
    Vector m_vector2;
};

class KVIPMeasureTrackTape : public CObject
{
    DECLARE_SERIAL(KVIPMeasureTrackTape)
public:
    static constexpr BYTE kVersion = 2;

    // The two vectors added later come before the two that every version holds.
    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3;
    QString m_text4;  // [since 1]
    Vector m_vector1; // [since 2]
    Vector m_vector2; // [since 2]
    Vector m_vector3;
    Vector m_vector4;
};

class KVIPDMSMeasure : public CObject
{
    DECLARE_SERIAL(KVIPDMSMeasure)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    Vector m_vector;
};

// The host presses the interface's measure button.
class KVIPHitMeasureButton : public CObject
{
    DECLARE_SERIAL(KVIPHitMeasureButton)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 1;
};

// An interface asks the host to remove its last measurement.
class KVIPRemoveMeasurement : public CObject
{
    DECLARE_SERIAL(KVIPRemoveMeasurement)
public:
    static constexpr BYTE kVersion = 1;

    void Serialize(CArchive& ar) override;

    bool m_flag = false; // [since 1]
};

// An interface asks for notification, or for the last geometry measured.
class KVIPContextSensitiveMeasurement : public CObject
{
    DECLARE_SERIAL(KVIPContextSensitiveMeasurement)
public:
    static constexpr BYTE kVersion = 1;

    KVIPContextSensitiveMeasurement() = default;
    KVIPContextSensitiveMeasurement(const KVIPContextSensitiveMeasurement& other) = default;
    KVIPContextSensitiveMeasurement& operator=(const KVIPContextSensitiveMeasurement& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_notify = 0;
    qint32 m_lastGeometryRequest = 0;
    QString m_text1;
    QString m_text2;
    qint32 m_flag = 0; // [since 1]
};

class KVIPTargetingStatus : public CObject
{
    DECLARE_SERIAL(KVIPTargetingStatus)
public:
    static constexpr BYTE kVersion = 0;

    KVIPTargetingStatus() = default;
    KVIPTargetingStatus(const KVIPTargetingStatus& other) = default;
    KVIPTargetingStatus& operator=(const KVIPTargetingStatus& other) = default;

    void Serialize(CArchive& ar) override;

    bool m_flag = false;
    QString m_text;
    qint32 m_value1 = 1;
    qint32 m_value2 = 0;
};

class KVIPBeamRecovery : public CObject
{
    DECLARE_SERIAL(KVIPBeamRecovery)
public:
    static constexpr BYTE kVersion = 0;
    static constexpr int kVectorCount = 6;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    Vector m_vectors[kVectorCount];
};

class KVIPOffsetAzimuthMeasurements : public CObject
{
    DECLARE_SERIAL(KVIPOffsetAzimuthMeasurements)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    double m_azimuthOffset = 0.0;
};

class KVIPServoView : public CObject
{
    DECLARE_SERIAL(KVIPServoView)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    QString m_text;
    double m_double1 = 0.25;
    bool m_flag = true;
    double m_double2 = 12.0;
    Vector m_vector;
};

class KVIPScanPerimeter : public CObject
{
    DECLARE_SERIAL(KVIPScanPerimeter)
public:
    static constexpr BYTE kVersion = 3;

    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 0;
    qint32 m_value2 = 0;
    qint32 m_value3 = 0;
    qint32 m_value4 = 0;
    QString m_text1;
    QString m_text2;
    QString m_text3;     // [since 1]
    qint32 m_value5 = 1; // [since 2]
    QString m_text4;     // [since 3]
    VectorArray m_perimeter;
};
