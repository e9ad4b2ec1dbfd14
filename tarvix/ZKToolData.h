#pragma once
// A tool the controller declared for a calibration: its number, mass, centre of mass, inertia, the frame the
// controller gave and that frame as a six-degree-of-freedom segment ready to become the model's tool link.
// (The driver only reads the record; the calibration data owns its full stored form.)
#include "brontal/Segment6DOF.h"
#include "platform/Types.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <memory>

class ZKToolData
{
public:
    ZKToolData() : m_pToolSegment(std::make_unique<Segment6DOF>()) {}
    ZKToolData(const ZKToolData& other)
        : m_toolNo(other.m_toolNo), m_mass(other.m_mass), m_cm(other.m_cm), m_j(other.m_j),
          m_transform(other.m_transform), m_pToolSegment(std::make_unique<Segment6DOF>(*other.m_pToolSegment))
    {
    }
    ZKToolData& operator=(const ZKToolData& other)
    {
        if (this != &other) {
            m_toolNo = other.m_toolNo;
            m_mass = other.m_mass;
            m_cm = other.m_cm;
            m_j = other.m_j;
            m_transform = other.m_transform;
            m_pToolSegment = std::make_unique<Segment6DOF>(*other.m_pToolSegment);
        }
        return *this;
    }

    WORD m_toolNo = 0xFFFF;
    double m_mass = 0.0;
    Vector m_cm;
    Vector m_j;
    Transform m_transform;
    std::unique_ptr<Segment6DOF> m_pToolSegment;
};
