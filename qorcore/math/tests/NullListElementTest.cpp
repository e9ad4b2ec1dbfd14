// Stored lists whose users copy and walk every element: an element stored as the null tag must be refused on load,
// or the first copy reaches a null.
#include "qorcore/math/CTEMaterialList.h"
#include "qorcore/math/TransformArray.h"
#include "qorcore/math/VectorArray.h"
#include "qorcore/math/VectorNamedArray.h"

#include "StoredElements.h"

#include <gtest/gtest.h>

namespace {

using MathBytes::Hex;
using StoredElements::MaterialElement;
using StoredElements::TransformElement;
using StoredElements::VectorElement;

struct DamagedList
{
    const char* name;
    QByteArray bytes;
    // Loads the bytes into a list, then copies and walks the list as its users do.
    std::function<void(const QByteArray&)> loadThenUse;
};

template <class List>
std::function<void(const QByteArray&)> LoadThenCopy()
{
    return [](const QByteArray& bytes) {
        List list;
        try {
            MathBytes::LoadDamaged(bytes, [&](CArchive& ar) { list.Serialize(ar); });
            ADD_FAILURE() << "the null element was accepted";
            return; // a copy would now reach the null
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), CArchiveException::badClass);
        }
        // Whatever the failed load left must be whole: a copy touches every element.
        List copy(list);
        EXPECT_EQ(copy.GetSize(), list.GetSize());
    };
}

TEST(StoredLists, AnElementStoredAsTheNullTagIsRefused)
{
    // Each list: its header, the count 2, one good element, then the null tag (0000) in the second slot.
    const DamagedList cases[] = {
        { "points", Hex("00 0200") + VectorElement() + Hex("0000"), LoadThenCopy<VectorArray>() },
        { "named points", Hex("00 0200") + VectorElement() + Hex("0000"), LoadThenCopy<VectorNamedArray>() },
        { "transforms", Hex("00 0200") + TransformElement() + Hex("0000"), LoadThenCopy<TransformArray>() },
        { "materials", Hex("00000000 0200") + MaterialElement() + Hex("0000"), LoadThenCopy<CTEMaterialList>() },
        // A null first element, before anything was made.
        { "points, null first", Hex("00 0200 0000") + VectorElement(), LoadThenCopy<VectorArray>() },
    };
    for (const DamagedList& c : cases) {
        SCOPED_TRACE(c.name);
        c.loadThenUse(c.bytes);
    }
}

} // namespace
