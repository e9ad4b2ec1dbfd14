#pragma once
// Small tools shared by the archive tests: bytes from hex text, archives over memory, and a stored test class.
#include "platform/Arrays.h"
#include "platform/CArchive.h"

#include "ArchiveBytes.h"

// A stored class with one int and an optional object member held by pointer (owned).
class ArchiveProbe : public CObject
{
    DECLARE_SERIAL(ArchiveProbe)
public:
    ArchiveProbe() { ++alive; }
    explicit ArchiveProbe(int v) : value(v) { ++alive; }
    ~ArchiveProbe() override
    {
        delete child;
        --alive;
    }
    void Serialize(CArchive& ar) override;

    int value = 0;
    ArchiveProbe* child = nullptr;
    static int alive;
};

// A second class, unrelated to ArchiveProbe, for class-mismatch tests.
class OtherProbe : public CObject
{
    DECLARE_SERIAL(OtherProbe)
public:
    void Serialize(CArchive& ar) override { ar.IsStoring() ? (void)(ar << quint8(7)) : (void)(ar >> tag); }
    quint8 tag = 0;
};
