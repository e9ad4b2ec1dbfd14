/*
 * Holds either a direction vector or the rotation angles of a probe frame in one optional vector,
 * with m_kind telling which. The setters create the vector on demand, and the getters check both
 * the kind and the pointer before reading it.
 */
#include "qorcore/math/ProbingDirection.h"

#include "platform/CArchive.h"
#include "qorcore/math/Transform.h"

IMPLEMENT_SERIAL(ProbingDirection, CObject, 0)

ProbingDirection::ProbingDirection(const ProbingDirection& other) : CObject()
{
    *this = other;
}

ProbingDirection::~ProbingDirection() = default;

ProbingDirection& ProbingDirection::operator=(const ProbingDirection& other)
{
    if (this == &other)
        return *this;
    if (other.m_kind == None || !other.m_vector) {
        Clear();
        return *this;
    }
    m_kind = other.m_kind;
    // Copies the vector's value, so the two objects never share storage.
    EnsureVector() = *other.m_vector;
    return *this;
}

Vector& ProbingDirection::EnsureVector()
{
    if (!m_vector)
        m_vector = std::make_unique<Vector>();
    return *m_vector;
}

void ProbingDirection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A kind without its vector is written as none, so the record always reads back.
        const BYTE kind = m_vector ? m_kind : BYTE(None);
        ar << BYTE(0) << kind;
        if (kind != None)
            m_vector->Serialize(ar);
    } else {
        BYTE version = 0;
        BYTE kind = 0;
        ar >> version >> kind;
        if (kind != None) {
            // Reads into a local and sets the kind last, so a read that throws leaves the present
            // direction intact. A record of kind none reads no vector.
            Vector v;
            v.Serialize(ar);
            EnsureVector() = v;
        }
        m_kind = kind;
    }
}

// The vector is stored as given, without normalising its length.
void ProbingDirection::SetProbingDirection(const Vector& direction)
{
    m_kind = Direction;
    EnsureVector() = direction;
}

void ProbingDirection::SetProbingTransform(const Transform& frame)
{
    m_kind = ProbeFrame;
    Vector angles;
    frame.GetRotation(&angles);
    EnsureVector() = angles;
}

bool ProbingDirection::GetProbingDirection(Vector& out) const
{
    if (m_kind == None || !m_vector)
        return false;
    if (m_kind == ProbeFrame) {
        // The frame is rebuilt from the stored angles on each call: (0, 0, 0) gives the direction
        // (0, 0, 1), and (180, 0, 0) gives (0, 0, -1).
        Transform frame;
        frame.SetRotation(*m_vector);
        out = frame.GetZAxis();
    } else {
        out = *m_vector;
    }
    return true;
}

bool ProbingDirection::GetProbingTransform(Transform& out) const
{
    // A plain direction is refused, since it does not fix the rotation about its own axis.
    if (m_kind != ProbeFrame || !m_vector)
        return false;
    out.SetRotation(*m_vector);
    return true;
}

void ProbingDirection::Clear()
{
    m_kind = None;
    m_vector.reset();
}
