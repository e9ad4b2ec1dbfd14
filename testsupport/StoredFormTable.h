#pragma once
// One table of stored-form cases for a family of serialisable classes: each case makes an object with filled
// values, and its bytes are compared with bytes worked out by hand; then the bytes are read into a fresh object of
// the same run-time class, which must consume all of them and store the same bytes again.
#include "ArchiveBytes.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace TestBytes {

struct StoredFormCase
{
    const char* what;
    std::function<std::unique_ptr<CObject>()> make;
    QByteArray bytes;
};

inline void ExpectStoredForms(const std::vector<StoredFormCase>& cases)
{
    for (const StoredFormCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CObject> object = c.make();
        ASSERT_TRUE(object);
        EXPECT_EQ(StoreObject(*object).toHex(' '), c.bytes.toHex(' '));
        const CRuntimeClass* cls = object->GetRuntimeClass();
        ASSERT_TRUE(cls && cls->m_pfnCreateObject) << "not creatable from its class record";
        std::unique_ptr<CObject> back(cls->CreateObject());
        EXPECT_TRUE(LoadObject(c.bytes, *back)) << "the stored bytes were not all read";
        EXPECT_EQ(StoreObject(*back).toHex(' '), c.bytes.toHex(' '));
    }
}

} // namespace TestBytes
