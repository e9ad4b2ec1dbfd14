/*
 * Checks that the library's classes can be found by name at run time and created through that
 * entry alone, and that repeated calls for the module's random generator reach one shared object.
 */
#include "brontal/BrontalLibrary.h"
#include "platform/CObject.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <gtest/gtest.h>

namespace {

TEST(BrontalLibrary, ClassesAreKnownByNameAndTheGeneratorIsShared)
{
    for (const char* name : { "HRFlags", "HRVector", "SegmentHR", "DHFlags", "DHVector", "SegmentDH", "Segment",
                              "Segment6DOF", "SixDOFFlags", "SixDOFVector", "JointVariable", "JointSet",
                              "Manipulator", "ManipulatorDeflection", "ManipulatorInverseSolverParameters" }) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        // Fatal on purpose, because the lines below read through the pointer.
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->m_wSchema, 0) << name;
        delete cls->CreateObject();
    }
    EXPECT_EQ(&Brontal::ModuleRandom(), &Brontal::ModuleRandom());
    // Held until the test ends, so the draw happens under the generator's mutex.
    std::lock_guard<std::mutex> lock(Brontal::ModuleRandomLock());
    const double r = Brontal::ModuleRandom().Random();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

} // namespace
