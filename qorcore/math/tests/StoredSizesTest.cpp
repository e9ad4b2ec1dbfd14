// Sizes declared by a stream read from a pipe, where nothing tells how much really follows: the readers must grow
// their storage with the values that arrive.
#include "qorcore/math/CTEMaterialList.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/GenFloatVec.h"
#include "qorcore/math/GenMat.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/IntArray.h"
#include "qorcore/math/TransformArray.h"
#include "qorcore/math/VectorArray.h"

#include "AddressSpaceCap.h"
#include "StoredElements.h"

#include <gtest/gtest.h>

namespace {

using MathBytes::Double;
using MathBytes::Hex;
using StoredElements::MaterialElement;
using StoredElements::TransformElement;
using StoredElements::VectorElement;

// Far below the 256 MiB and more that the declared sizes below would take, far above what a few bytes justify.
constexpr quint64 kHeadroom = quint64(64) << 20;

struct DeclaredTooMuch
{
    const char* name;
    QByteArray bytes;
    std::function<void(CArchive&)> read;
};

TEST(StoredLists, SizesDeclaredByAPipeThatNeverDeliversThemEndInEndOfFile)
{
    GenVec vec;
    GenFloatVec floats;
    GenMat mat;
    IntArray ints;
    DoubleArray doubles;
    VectorArray points;
    TransformArray transforms;
    CTEMaterialList materials;
    const DeclaredTooMuch cases[] = {
        // Version byte, an int32 count of 2^25 doubles, one of them present.
        { "vector", Hex("00 00000002") + Double(1), [&](CArchive& ar) { vec.Serialize(ar); } },
        { "float vector", Hex("00 00000004 0000803f"), [&](CArchive& ar) { floats.Serialize(ar); } },
        // 4096 rows of 8192 columns.
        { "matrix", Hex("00 00100000 00200000") + Double(1), [&](CArchive& ar) { mat.Serialize(ar); } },
        { "int array", Hex("00 00000004 01000000"), [&](CArchive& ar) { ints.Serialize(ar); } },
        { "double array", Hex("00 00000002") + Double(1), [&](CArchive& ar) { doubles.Serialize(ar); } },
        // Object lists: a count of 2^27 in the escaped form, one element present.
        { "points", Hex("00 ffff 00000008") + VectorElement(), [&](CArchive& ar) { points.Serialize(ar); } },
        { "transforms", Hex("00 ffff 00000008") + TransformElement(), [&](CArchive& ar) { transforms.Serialize(ar); } },
        { "materials", Hex("00000000 ffff 00000008") + MaterialElement(),
          [&](CArchive& ar) { materials.Serialize(ar); } },
    };
    for (const DeclaredTooMuch& c : cases) {
        MathBytes::SequentialBytes pipe(c.bytes);
        CArchive ar(&pipe, CArchive::load);
        AddressSpaceCap cap(kHeadroom);
        try {
            c.read(ar);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), CArchiveException::endOfFile) << c.name;
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << c.name << ": storage was sized from the declared count";
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(StoredLists, ValuesBeyondOneReadStepArriveWholeThroughAPipe)
{
    // 10000 doubles (80000 bytes) and a 300 x 30 matrix: more than one growth step each.
    GenVec vec(10000, 1);
    for (int i = 0; i < vec.size; ++i)
        vec[i] = i * 0.5;
    GenMat mat(300, 30, 1);
    mat.elements[299][29] = 7.0;
    mat.elements[1][0] = 3.0;
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) {
        vec.Serialize(ar);
        mat.Serialize(ar);
    });
    MathBytes::SequentialBytes pipe(bytes);
    CArchive ar(&pipe, CArchive::load);
    GenVec vecBack;
    GenMat matBack;
    vecBack.Serialize(ar);
    matBack.Serialize(ar);
    EXPECT_TRUE(ar.IsBufferEmpty());
    EXPECT_TRUE(vecBack == vec);
    ASSERT_EQ(matBack.rows, 300);
    ASSERT_EQ(matBack.columns, 30);
    EXPECT_EQ(matBack.elements[299][29], 7.0);
    EXPECT_EQ(matBack.elements[1][0], 3.0);
    EXPECT_EQ(matBack.elements[0][1], 0.0);
}

} // namespace
