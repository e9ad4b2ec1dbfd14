/*
 * Keeps a registry of living storage objects so that the end of one context can reach the blocks
 * held for it in each of them. Get fills a storage's map lazily, keyed by the current context, and
 * OnGLContextDestroyed empties the matching entries. The lock covers the registry, not a Get
 * running in another thread.
 */
#include "qorcore/graphics/GLRCLocalStorage.h"

IMPLEMENT_DYNCREATE(GLRCLocalStorageBlock, CObject)

CriticalSectionWrapper GLRCLocalStorage::instancesLock;

namespace {

// Never returns null: a missing class, one not derived from GLRCLocalStorageBlock, or a failed
// creation gives a plain block. The derivation check is what makes the cast below valid.
std::unique_ptr<GLRCLocalStorageBlock> MakeBlock(const CRuntimeClass* blockClass)
{
    if (blockClass && blockClass->IsDerivedFrom(RUNTIME_CLASS(GLRCLocalStorageBlock))) {
        if (CObject* made = blockClass->CreateObject())
            return std::unique_ptr<GLRCLocalStorageBlock>(static_cast<GLRCLocalStorageBlock*>(made));
    }
    return std::make_unique<GLRCLocalStorageBlock>();
}

} // namespace

std::set<GLRCLocalStorage*>& GLRCLocalStorage::Instances()
{
    static std::set<GLRCLocalStorage*> instances;
    return instances;
}

GLRCLocalStorage::GLRCLocalStorage(const CRuntimeClass* blockClass)
    : m_blockClass(blockClass), m_defaultBlock(MakeBlock(blockClass))
{
    CriticalSectionLock lock(instancesLock);
    Instances().insert(this);
}

GLRCLocalStorage::~GLRCLocalStorage()
{
    {
        // Leaving the registry first keeps OnGLContextDestroyed from finding a storage whose
        // blocks are being deleted.
        CriticalSectionLock lock(instancesLock);
        Instances().erase(this);
    }
    m_blocks.clear();
    m_defaultBlock.reset();
}

GLRCLocalStorageBlock* GLRCLocalStorage::Get()
{
    const HGLRC context = GLPlatform::CurrentContext();
    if (!m_blockClass || !context)
        return m_defaultBlock.get();
    auto it = m_blocks.find(context);
    if (it == m_blocks.end()) {
        auto block = MakeBlock(m_blockClass);
        block->m_hglrc = context;
        block->m_hdc = GLPlatform::CurrentSurface();
        it = m_blocks.emplace(context, std::move(block)).first;
    }
    return it->second.get();
}

void GLRCLocalStorage::OnGLContextDestroyed(HGLRC context)
{
    // Block destructors may free lists and textures, which acts on whichever context is current.
    if (!context || context != GLPlatform::CurrentContext())
        return;
    CriticalSectionLock lock(instancesLock);
    for (GLRCLocalStorage* storage : Instances()) {
        auto it = storage->m_blocks.find(context);
        if (it == storage->m_blocks.end())
            continue;
        // Out of the map before it is deleted, so a block whose destructor draws on its owner finds no stale entry.
        std::unique_ptr<GLRCLocalStorageBlock> block = std::move(it->second);
        storage->m_blocks.erase(it);
        block.reset();
    }
}
