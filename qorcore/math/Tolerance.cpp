/*
 * Checks values against a high and a low limit and keeps a running tally of the results. Evaluate
 * classifies each value through IsOutsideTolerance and updates the counters and worst case that
 * GetSummary and GetStatistics read. Calling IsOutsideTolerance directly leaves the tally alone.
 * Changing the limits does not clear the tally, so call ResetStatistics when a new band should
 * start from zero.
 */
#include "qorcore/math/Tolerance.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <cmath>

IMPLEMENT_SERIAL(Tolerance, CObject, 0)

Tolerance::Tolerance(const Tolerance& other) : CObject()
{
    *this = other;
}

// The target keeps its own tally, while a copy-constructed object starts with zero counts from the
// member initialisers.
Tolerance& Tolerance::operator=(const Tolerance& other)
{
    m_high = other.m_high;
    m_highActive = other.m_highActive;
    m_low = other.m_low;
    m_lowActive = other.m_lowActive;
    return *this;
}

void Tolerance::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << m_high << m_highActive << m_low << m_lowActive;
    } else {
        // The version is read to keep the stream aligned but selects nothing; the fields must
        // follow in the order they were stored.
        BYTE version = 0;
        ar >> version >> m_high >> m_highActive >> m_low >> m_lowActive;
    }
}

QString Tolerance::GetSummary() const
{
    if (!IsActive())
        return QorLang[QStringLiteral("No Tolerance Set")];
    return QorFormat(QorLang[QStringLiteral("Tolerance Active  -  %d of %d Out of Tolerance")], m_outside,
                     m_evaluated);
}

void Tolerance::Set(const double& t)
{
    m_high = t;
    m_low = -t;
    m_highActive = 1;
    m_lowActive = 1;
}

void Tolerance::Set(const double& low, const double& high)
{
    m_high = high;
    m_low = low;
    m_highActive = 1;
    m_lowActive = 1;
}

void Tolerance::Scale(double f)
{
    m_high *= f;
    m_low *= f;
}

void Tolerance::SetHigh(double high, int active)
{
    m_high = high;
    m_highActive = active;
}

void Tolerance::SetLow(double low, int active)
{
    m_low = low;
    m_lowActive = active;
}

int Tolerance::IsActive() const
{
    return (m_highActive || m_lowActive) ? 1 : 0;
}

// Compares magnitudes only and ignores the active flags.
int Tolerance::IsSymmetric() const
{
    return std::abs(m_low) == std::abs(m_high) ? 1 : 0;
}

// Goes by the limit values, not the flags: a 0 to 0 band counts as unspecified even when both
// limits are active.
int Tolerance::IsTolSpecified() const
{
    return (!IsSymmetric() || m_high != 0.0) ? 1 : 0;
}

int Tolerance::IsOutsideTolerance(double x, double* excess) const
{
    // The comparisons are strict, so a value exactly on a limit is inside.
    if (m_highActive && x > m_high) {
        if (excess)
            *excess = x - m_high;
        return 2;
    }
    if (m_lowActive && x < m_low) {
        if (excess)
            *excess = x - m_low;
        return 1;
    }
    if (excess)
        *excess = 0.0;
    return 0;
}

double Tolerance::Evaluate(double x)
{
    ++m_evaluated;
    double excess = 0.0;
    if (IsOutsideTolerance(x, &excess)) {
        ++m_outside;
        // Magnitudes let both sides compete: after an excess of 0.2, one of -0.3 takes over. The
        // stored excess starts at 0, so the first failure replaces the largest inside value.
        if (std::abs(excess) > std::abs(m_worstExcess)) {
            m_worstValue = x;
            m_worstExcess = excess;
        }
        return excess;
    }
    // Until a value falls outside, the worst value is simply the largest one seen.
    if (m_outside == 0 && std::abs(x) > std::abs(m_worstValue))
        m_worstValue = x;
    return 0.0;
}

void Tolerance::ResetStatistics()
{
    m_evaluated = 0;
    m_outside = 0;
    m_worstValue = 0.0;
    m_worstExcess = 0.0;
}

bool Tolerance::GetStatistics(quint64& evaluated, quint64& outside) const
{
    evaluated = m_evaluated;
    outside = m_outside;
    return true;
}

void Tolerance::GetStatistics(double& worstValue, double& worstExcess) const
{
    worstValue = m_worstValue;
    worstExcess = m_worstExcess;
}

// With one active limit the width is its distance from zero. With none, width stays untouched.
// Limits -0.2 and 0.5 give 0.7, or 0.5 when only the high one is active.
bool Tolerance::GetToleranceBandWidth(double& width) const
{
    if (m_highActive && m_lowActive)
        width = std::abs(m_high - m_low);
    else if (m_highActive)
        width = std::abs(m_high);
    else if (m_lowActive)
        width = std::abs(m_low);
    else
        return false;
    return true;
}

int Tolerance::PrepareAnnotationString(const QString& prefix, QString& out, int decimals) const
{
    out.clear();
    QString label = prefix;
    if (!label.isEmpty() && !label.endsWith(QLatin1Char(' ')))
        label += QLatin1Char(' ');
    if (!IsTolSpecified())
        return 0;
    QString value;
    if (IsSymmetric())
        value = QorFormat(QStringLiteral("%0.*f"), decimals, m_high);
    else
        value = QorFormat(QStringLiteral("%s, %s"), QorFormat(QStringLiteral("%0.*f"), decimals, m_low),
                          QorFormat(QStringLiteral("%0.*f"), decimals, m_high));
    out = QorFormat(QStringLiteral("%s%s"), label, value);
    return 1;
}

int Tolerance::UpdateTolValues(int symmetric)
{
    const double oldHigh = m_high;
    const double oldLow = m_low;
    if (symmetric)
        Set(std::abs(m_high));
    else
        Set(-std::abs(m_low), std::abs(m_high));
    return (m_high != oldHigh || m_low != oldLow) ? 1 : 0;
}

bool Tolerance::operator==(const Tolerance& other) const
{
    return m_high == other.m_high && m_highActive == other.m_highActive && m_low == other.m_low &&
           m_lowActive == other.m_lowActive;
}
