/*
 * Remembers the current context and surface, switches only when asked for a different pair, and
 * undoes that switch when the scope ends.
 */
#include "qorcore/graphics/GLContextSetRestore.h"

GLContextSetRestore::GLContextSetRestore(HGLRC context, HDC surface)
    : m_previousContext(GLPlatform::CurrentContext()), m_previousSurface(GLPlatform::CurrentSurface())
{
    if (context == m_previousContext && surface == m_previousSurface)
        return;
    m_switched = 1;
    GLPlatform::MakeCurrent(surface, context);
}

GLContextSetRestore::~GLContextSetRestore()
{
    if (m_switched)
        GLPlatform::MakeCurrent(m_previousSurface, m_previousContext);
}
