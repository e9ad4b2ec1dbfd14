#pragma once
// What a link keeps between forward kinematics runs of the parts of its frame that no joint moves: the sine and
// cosine of an angle, or a whole frame, together with the exact input they came from. Every use compares the input
// of this run with the kept one bit for bit, so a parameter changed by any means (a calibration step, a file, a
// direct write to a public member) is noticed on the next run, and a hit returns what the computation would.
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace LinkFrameCache {

inline bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool SameBits(const Vector& a, const Vector& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// sin and cos of an angle in degrees, as std::sin(degrees * DTR) and std::cos(degrees * DTR) give them. Two angles
// are kept: a calibration's difference columns alternate between a link's angle and the same angle moved by its
// step, and with one entry each would evict the other, pose after pose.
class SineCosine
{
public:
    // An angle with its sine and cosine. Only Get fills one (a default one holds +0.0's), so that whichever cache
    // takes an entry over answers what the computation would.
    class Entry
    {
        friend class SineCosine;
        double degrees = 0.0;
        double sine = 0.0;
        double cosine = 1.0;
    };

    void Get(double degrees, double& sine, double& cosine)
    {
        int slot = m_recent;
        if (!SameBits(degrees, m_entry[slot].degrees)) {
            slot = 1 - slot;
            Entry& entry = m_entry[slot];
            if (!SameBits(degrees, entry.degrees)) {
                entry.degrees = degrees;
                entry.sine = std::sin(degrees * DTR);
                entry.cosine = std::cos(degrees * DTR);
            }
            m_recent = slot;
        }
        sine = m_entry[slot].sine;
        cosine = m_entry[slot].cosine;
    }

    // The entry the last Get answered from.
    const Entry& Recent() const { return m_entry[m_recent]; }

    // Takes over an entry another run computed, as the most recent one: a joint angle comes back pose after pose,
    // while two entries only hold the last two angles.
    void Keep(const Entry& entry)
    {
        if (SameBits(entry.degrees, m_entry[m_recent].degrees))
            return;
        m_recent = 1 - m_recent;
        m_entry[m_recent] = entry;
    }

private:
    Entry m_entry[2];
    // The entry used last; a miss replaces the other one.
    int m_recent = 0;
};

// The frame that Transform::SetTranslationRotation(t, r) builds.
class TranslationRotationFrame
{
public:
    const Transform& Get(const Vector& t, const Vector& r)
    {
        if (!m_valid || !SameBits(t, m_t) || !SameBits(r, m_r)) {
            m_t = t;
            m_r = r;
            m_frame.SetTranslationRotation(t, r);
            m_valid = true;
        }
        return m_frame;
    }

private:
    bool m_valid = false;
    Vector m_t;
    Vector m_r;
    Transform m_frame;
};

// The frame that MultiplyNormalized(identity, frame) builds: the base link's frame in the part, the same run after
// run while the base stays.
class NormalizedFrame
{
public:
    const Transform& Get(const Transform& frame)
    {
        // Rows 0 to 2 lie one after the other: one comparison of their bytes is SameBits on every element.
        if (!m_valid || std::memcmp(&frame.m[0][0], &m_frame.m[0][0], 12 * sizeof(double)) != 0) {
            static const Transform identity;
            m_frame = frame;
            m_normalized.MultiplyNormalized(identity, frame);
            m_valid = true;
        }
        return m_normalized;
    }

private:
    bool m_valid = false;
    Transform m_frame;
    Transform m_normalized;
};

} // namespace LinkFrameCache
