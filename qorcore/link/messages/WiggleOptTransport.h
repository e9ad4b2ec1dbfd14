#pragma once
// The settings of a wiggle run (a run that varies values and collects the series of a chart), as the host sets
// them; this system only carries them. Subclasses add the settings of particular kinds of run.
#include "platform/Arrays.h"
#include "qorcore/math/Vector2D.h"

#include <QString>

class WiggleOptTransport : public CObject
{
    DECLARE_SERIAL(WiggleOptTransport)
public:
    static constexpr BYTE kVersion = 0;

    WiggleOptTransport() = default;
    WiggleOptTransport(const WiggleOptTransport& other);
    // Virtual, so that a copy made through a list of transports keeps a subclass's own settings.
    virtual WiggleOptTransport& operator=(const WiggleOptTransport& other);
    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3;
    int m_int1 = 0;
    int m_int2 = 1;
    double m_double1 = 3.0;
    int m_int3 = 0;
    double m_double2 = -1.0;
    int m_int4 = 0;
    double m_double3 = 1.0;
    QString m_text4;
    QString m_text5;
    CStringArray m_list;
};

class WiggleOptBullseyeTransport : public WiggleOptTransport
{
    DECLARE_SERIAL(WiggleOptBullseyeTransport)
public:
    WiggleOptBullseyeTransport();
    WiggleOptBullseyeTransport(const WiggleOptBullseyeTransport& other);
    WiggleOptBullseyeTransport& operator=(const WiggleOptBullseyeTransport& other);
    // From another bullseye transport the whole object is copied, from any other transport its base part.
    WiggleOptTransport& operator=(const WiggleOptTransport& other) override;
    void Serialize(CArchive& ar) override;

    int m_bullseyeInt1 = 0;
    double m_bullseyeDouble = 10.0;
    int m_bullseyeInt2 = 1;
    Vector2D m_bullseyePoint;
};

class WiggleOptIndivXMovingRTransport : public WiggleOptTransport
{
    DECLARE_SERIAL(WiggleOptIndivXMovingRTransport)
public:
    WiggleOptIndivXMovingRTransport() = default;
    WiggleOptIndivXMovingRTransport(const WiggleOptIndivXMovingRTransport& other) = default;
    WiggleOptIndivXMovingRTransport& operator=(const WiggleOptIndivXMovingRTransport& other) = default;
    using WiggleOptTransport::operator=;
    void Serialize(CArchive& ar) override;
};

class WiggleOptRunTransport : public WiggleOptTransport
{
    DECLARE_SERIAL(WiggleOptRunTransport)
public:
    WiggleOptRunTransport() = default;
    WiggleOptRunTransport(const WiggleOptRunTransport& other) = default;
    WiggleOptRunTransport& operator=(const WiggleOptRunTransport& other) = default;
    using WiggleOptTransport::operator=;
    void Serialize(CArchive& ar) override;
};
