#pragma once
// One storage block per OpenGL rendering context: display lists and textures belong to the context that made them,
// so an object that draws in several contexts keeps what it built in each apart.
#include "platform/CObject.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/graphics/GLPlatform.h"

#include <map>
#include <memory>
#include <set>

class GLRCLocalStorageBlock : public CObject
{
    DECLARE_DYNCREATE(GLRCLocalStorageBlock)
public:
    GLRCLocalStorageBlock() = default;
    // The contexts current when the block was made (both null for a default block).
    HGLRC m_hglrc = nullptr;
    HDC m_hdc = nullptr;
};

class GLRCLocalStorage
{
public:
    // blockClass: the class of the blocks made for each context (must derive from GLRCLocalStorageBlock and be
    // creatable); null gives plain blocks and only ever the default one.
    explicit GLRCLocalStorage(const CRuntimeClass* blockClass);
    virtual ~GLRCLocalStorage();
    GLRCLocalStorage(const GLRCLocalStorage&) = delete;
    GLRCLocalStorage& operator=(const GLRCLocalStorage&) = delete;

    // The block of the current context, made on first use; the default block without a block class or without a
    // current context. Not locked: a storage object is used by the thread that draws with it.
    GLRCLocalStorageBlock* Get();

    // To be called while the dying context is still current: deletes every storage's block of that context.
    // Does nothing for a context that is not current.
    static void OnGLContextDestroyed(HGLRC context);

    static CriticalSectionWrapper instancesLock;

private:
    const CRuntimeClass* m_blockClass;
    std::map<HGLRC, std::unique_ptr<GLRCLocalStorageBlock>> m_blocks;
    std::unique_ptr<GLRCLocalStorageBlock> m_defaultBlock;

    static std::set<GLRCLocalStorage*>& Instances();
};

// Typed access for the owners of a storage.
template <class Block>
Block* GetBlock(GLRCLocalStorage& storage)
{
    return static_cast<Block*>(storage.Get());
}
