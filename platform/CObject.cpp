/*
 * Answers class questions by following static CRuntimeClass records from a class to its bases, and
 * finds records by name in a process-wide map. The virtual GetRuntimeClass supplies the starting
 * record, so the answer follows the object's actual class. Only records passed to Register can be
 * found by name.
 */
#include "platform/CObject.h"

#include <QDebug>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry
{
    std::mutex lock;
    std::map<std::string, const CRuntimeClass*> classes;
};

// Built on first use so that registrations made by static objects of any library find it ready.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

// Its null base function ends every walk up the bases that reaches it.
const CRuntimeClass CObject::classCObject = { "CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr };

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

bool CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (!base)
        return false;
    // Records are compared by address, not by name, and the walk starts at the class itself, so a
    // class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->BaseClass())
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(className);
    return it == r.classes.end() ? nullptr : it->second;
}

bool CRuntimeClass::Register(const CRuntimeClass* cls)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // An existing entry is left untouched by emplace; registering the same record again still
    // returns true.
    auto [it, inserted] = r.classes.emplace(cls->m_lpszClassName, cls);
    if (!inserted && it->second != cls) {
        qWarning("Run-time class %s is registered twice; the first registration stays", cls->m_lpszClassName);
        return false;
    }
    return true;
}
