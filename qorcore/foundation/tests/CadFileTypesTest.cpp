#include "qorcore/foundation/CadFileTypes.h"

#include <gtest/gtest.h>

struct CadCase
{
    const char* path;
    int import3d;
    int neutral;
};

TEST(CadFileTypes, RecognisesByExtensionOnly)
{
    const CadCase cases[] = {
        {"/parts/bracket.prt.12", 1, 0},   // a versioned part
        {"/parts/frame.asm.3", 1, 0},      // a versioned assembly
        {"/parts/body.sldprt.2", 0, 0},    // only parts and assemblies carry versions
        {"/parts/cell.stp.z", 1, 0},       // the two-part compressed STEP
        {"/parts/cell.z", 0, 0},           // a lone Z is no model
        {"/cad.models/readme", 0, 0},      // the only point is in a folder name
        {"/parts/housing.step", 1, 1},     // case is ignored
        {"/parts/old.ste", 0, 1},          // short STEP only for the translators
        {"/parts/surface.VDA", 1, 1},
        {"/parts/mesh.stl", 1, 0},
        {"/parts/noextension", 0, 0},
        {"/parts/model.12", 0, 0},         // a number with no part kind before it
        {"", 0, 0},
    };
    for (const CadCase& c : cases) {
        EXPECT_EQ(IsHOOPS3DXFile(QString::fromLatin1(c.path)), c.import3d) << c.path;
        EXPECT_EQ(IsHWFileMP(QString::fromLatin1(c.path)), c.neutral) << c.path;
    }
}
