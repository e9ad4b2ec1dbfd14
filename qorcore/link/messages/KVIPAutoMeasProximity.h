#pragma once
// Auto-measure by proximity: a list of nominal points and nominal vectors with trigger thresholds. As an
// instrument streams measured points, the process holding this object asks it whether a point lies close enough
// to one of the nominals to count as that nominal's measurement, which one it is, and how far off.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/AutoMeasProximityElement.h"

#include <QString>
#include <QStringList>

class KVIPAutoMeasProximity : public CObject
{
    DECLARE_SERIAL(KVIPAutoMeasProximity)
public:
    static constexpr quint8 kVersion = 3;
    static constexpr double kDefaultPointThreshold = 0.1;
    static constexpr double kDefaultAxisThreshold = 0.25;
    static constexpr double kDefaultThirdTolerance = 12.0;

    // What CheckPoint found. The search writes closestDistance and threshold always, the others only as it
    // accepts an element (axisPoint and offsetPoint: for every nominal vector it gets far enough to compute them,
    // accepted or not); fields it does not reach keep what the caller put there.
    struct CheckOutputs
    {
        QString name;                 // the accepted nominal's name
        double closestDistance = 0.0; // distance to the nearest nominal point examined
        double threshold = 0.0;       // the threshold of that kind of nominal
        Vector nominalPoint;
        Vector nominalDirection;  // zero for a nominal point
        Vector lateralPoint;      // the result with its component along the axis removed
        Vector resultPoint;       // the measured point, moved back by the offset (and projected when asked)
        bool positiveSide = true; // the result lies on the side the direction points to
        Vector axisPoint;
        Vector offsetPoint;
    };

    KVIPAutoMeasProximity();
    // Copies clone the elements.
    KVIPAutoMeasProximity(const KVIPAutoMeasProximity& other) = default;
    KVIPAutoMeasProximity& operator=(const KVIPAutoMeasProximity& other) = default;

    void Serialize(CArchive& ar) override;

    // Thresholds and both flags back to their defaults, every element deleted; the two texts and the host's
    // integer stay.
    void Clear();
    void SetTolerances(double pointThreshold, double axisThreshold, double thirdTolerance);
    void GetTolerances(double& pointThreshold, double& axisThreshold, double& thirdTolerance) const;

    void AddPoint(const QString& name, const Vector& point);
    void AddVector(const QString& name, const Vector& point, const Vector& direction);
    qint64 GetElementCount() const { return qint64(m_elements.GetSize()); }
    // False for an invalid index.
    bool GetElement(qint64 index, QString& name, Vector& point, bool& measured, double& lastSignedDistance) const;

    // Marks the first element, in list order, that is not measured yet and whose name matches (ignoring case and
    // spaces); false when there is none.
    bool MarkPointAsMeasured(const QString& name);
    // True when measured nominals are skipped and every one is measured (an empty list counts as done); false
    // whenever measured nominals are not skipped, since then the measuring never runs out.
    bool IsMeasurementDone() const;
    // Appends the trigger thresholds and the projection setting, one line each.
    void GetLogInfo(QStringList& lines) const;

    // Finds the nominal that the measured point (moved back by offset along a nominal's direction) belongs to.
    // strict: within the thresholds, counted along a nominal vector's axis, and only when closer than every
    // earlier hit on that nominal; otherwise the nearest nominal wins. skipMeasured passes over measured
    // nominals. commit records the signed distance on the nominal found and, with strict, marks it measured.
    bool CheckPoint(const Vector& measured, double offset, bool strict, bool skipMeasured, bool commit,
                    CheckOutputs& out);
    // The strict, committing search that instruments use, skipping measured nominals when the flag says so.
    bool CheckPointForInstruments(const Vector& measured, double offset, QString& name, double& closestDistance,
                                  double& threshold);

    double m_pointThreshold = kDefaultPointThreshold;
    double m_axisThreshold = kDefaultAxisThreshold;
    double m_thirdTolerance = kDefaultThirdTolerance; // carried for the host
    QString m_text1;                                  // carried for the host
    QString m_text2;                                  // carried for the host
    bool m_projectToNominal = false;                  // [since 1] stored as a 32-bit integer
    bool m_skipMeasured = true;                       // [since 2] stored as a 32-bit integer
    qint32 m_hostValue = 0;                           // [since 3] carried for the host

private:
    QorObArray<AutoMeasProximityElement> m_elements;
};
