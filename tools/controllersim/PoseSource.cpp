/*
 * Draws repeatable joint sets by stratified random sampling and computes the TCP pose that a
 * tooled copy of the model reaches at each. SpreadJoints yields GenVec sets, ToSix turns them into
 * the arrays the session interface uses, and PoseSource::Pose converts such an array back to drive
 * its own copy of the model.
 */
#include "tools/controllersim/PoseSource.h"

#include "brontal/Segment6DOF.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace controllersim {

std::vector<GenVec> SpreadJoints(const Manipulator& model, int count, unsigned seed)
{
    const int joints = model.GetNumJointValues();
    GenVec minimum, maximum;
    model.GetJointLimits(minimum, maximum);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<GenVec> sets(std::size_t(std::max(count, 0)), GenVec(joints, 1));
    std::vector<int> strata(sets.size());
    for (int j = 0; j < joints; ++j) {
        std::iota(strata.begin(), strata.end(), 0);
        std::shuffle(strata.begin(), strata.end(), random);
        const double lo = j < minimum.GetSize() ? minimum[j] : -170.0;
        const double hi = j < maximum.GetSize() ? maximum[j] : 170.0;
        for (std::size_t n = 0; n < sets.size(); ++n) {
            // With 10 sets, stratum 3 and a draw of 0.5 give u = 0.35. The next line maps that to
            // 0.38 of the range, so limits of -170 and 170 give -40.8.
            const double u = (strata[n] + unit(random)) / double(sets.size());
            sets[n][j] = lo + (hi - lo) * (0.1 + 0.8 * u);
        }
    }
    return sets;
}

Six ToSix(const GenVec& values)
{
    Six six{};
    for (int i = 0; i < 6 && i < values.GetSize(); ++i)
        six[std::size_t(i)] = values[i];
    return six;
}

GenVec ToGenVec(const Six& values)
{
    GenVec vec(6, 1);
    for (int i = 0; i < 6; ++i)
        vec[i] = values[std::size_t(i)];
    return vec;
}

PoseSource::PoseSource(const Manipulator& model, const Six& toolFrame)
{
    m_model = model;
    SixDOFVector& tool = m_model.GetTool().nominalValues;
    tool.Translation = Vector(toolFrame[0], toolFrame[1], toolFrame[2]);
    // A Six lists the angle about z first and the model's rotation vector the one about x, so the
    // order is reversed here and again in Pose.
    tool.Rotation = Vector(toolFrame[5], toolFrame[4], toolFrame[3]);
}

Six PoseSource::Pose(const Six& joints)
{
    m_model.SetJointValues(ToGenVec(joints));
    m_model.ForwardKinematics();
    Vector t, r;
    m_model.ToolInBase.GetTranslationRotation(t, r);
    return { t.x, t.y, t.z, r.z, r.y, r.x };
}

} // namespace controllersim
