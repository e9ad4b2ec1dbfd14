#pragma once
// A band of allowed deviation (a high and a low limit, each switched on or off) with running pass/fail
// statistics of the values evaluated against it. Only the limits and their flags are stored.
#include "platform/CObject.h"

#include <QString>

class Tolerance : public CObject
{
    DECLARE_SERIAL(Tolerance)

public:
    Tolerance() = default;
    Tolerance(const Tolerance& other);
    ~Tolerance() override = default;

    void Serialize(CArchive& ar) override;
    // Copies the limits and their flags, not the statistics.
    virtual Tolerance& operator=(const Tolerance& other);
    // "Tolerance Active  -  <outside> of <evaluated> Out of Tolerance", or "No Tolerance Set".
    virtual QString GetSummary() const;

    // Symmetric band -t..t, both limits active.
    void Set(const double& t);
    void Set(const double& low, const double& high);
    void Scale(double f);

    double GetHigh() const { return m_high; }
    double GetLow() const { return m_low; }
    int IsHighActive() const { return m_highActive; }
    int IsLowActive() const { return m_lowActive; }
    void SetHigh(double high, int active);
    void SetLow(double low, int active);

    int IsActive() const;
    int IsSymmetric() const;
    int IsTolSpecified() const;
    // 0 inside (or no active limit), 2 above the high limit, 1 below the low limit; *excess (when given) is the
    // signed distance beyond the limit, 0 inside.
    int IsOutsideTolerance(double x, double* excess) const;
    // Counts x into the statistics and returns its excess (0 inside).
    double Evaluate(double x);
    void ResetStatistics();
    bool GetStatistics(quint64& evaluated, quint64& outside) const;
    void GetStatistics(double& worstValue, double& worstExcess) const;
    bool GetToleranceBandWidth(double& width) const;
    // A label for a drawing: prefix, one blank, then the band with the given decimals. 0 (and an empty text) when
    // no band is specified.
    int PrepareAnnotationString(const QString& prefix, QString& out, int decimals) const;
    // Re-sets the band from the present limits, symmetric or not; 1 when a limit changed.
    int UpdateTolValues(int symmetric);

    bool operator==(const Tolerance& other) const;
    bool operator!=(const Tolerance& other) const { return !(*this == other); }

private:
    double m_high = 0.0;
    int m_highActive = 0;
    double m_low = 0.0;
    int m_lowActive = 0;

    quint64 m_evaluated = 0;
    quint64 m_outside = 0;
    double m_worstValue = 0.0;
    double m_worstExcess = 0.0;
};
