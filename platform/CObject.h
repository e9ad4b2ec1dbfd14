#pragma once
// The root of every stored or sent object: run-time class information, creation by class name and a Serialize
// slot. Classes register themselves when their library loads (IMPLEMENT_SERIAL), so an archive can create any
// registered class from the name it reads.
#include "platform/Types.h"

class CArchive;
class CObject;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    WORD m_wSchema;                       // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();      // null: not creatable
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object made with the default constructor; null when the class is not creatable.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    const CRuntimeClass* BaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // The registered class of that name (exact, case-sensitive), or null.
    static const CRuntimeClass* FromName(const char* className);
    // Adds a class to the process-wide registry; a second class of the same name is refused (returns false).
    static bool Register(const CRuntimeClass* cls);
};

class CObject
{
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    virtual bool IsSerializable() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                                   \
public:                                                                                                               \
    static const CRuntimeClass class##class_name;                                                                     \
    static const CRuntimeClass* GetThisClass() { return &class##class_name; }                                         \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                 \
    DECLARE_DYNAMIC(class_name)                                                                                       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define QOR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                                      \
    const CRuntimeClass class_name::class##class_name = {                                                             \
        #class_name, int(sizeof(class_name)), WORD(schema), create,                                                   \
        []() -> const CRuntimeClass* { return RUNTIME_CLASS(base_class_name); } };                                    \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                \
    QOR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                              \
    CObject* class_name::CreateObject() { return new class_name; }                                                    \
    QOR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// A serialisable class: creatable, with its schema, and registered by name before main() runs.
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                                         \
    CObject* class_name::CreateObject() { return new class_name; }                                                    \
    QOR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject)                         \
    static const bool qorRegistered##class_name = CRuntimeClass::Register(RUNTIME_CLASS(class_name));
