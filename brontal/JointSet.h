#pragma once
// A named row of up to nine joint values, as read from joint-value files.
#include "platform/CObject.h"

#include <QString>
#include <array>

class GenVec;

class JointSet : public CObject
{
    DECLARE_SERIAL(JointSet)

public:
    static constexpr int MaxValues = 9;

    JointSet() = default;
    JointSet(const JointSet& other) : CObject() { *this = other; }
    JointSet& operator=(const JointSet& other);

    // Sizes the vector to Count and copies the values in order.
    void Get(GenVec& values) const;

    // A stored count outside 0..9 is refused as a malformed archive.
    void Serialize(CArchive& ar) override;

    QString Name;
    std::array<double, MaxValues> Values {};
    int Count = 6;
};
