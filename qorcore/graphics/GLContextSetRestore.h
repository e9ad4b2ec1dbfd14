#pragma once
// Makes a rendering context current on the calling thread for the life of a scope and then puts back the pair
// that was current before (none, when none was).
#include "qorcore/graphics/GLPlatform.h"

class GLContextSetRestore
{
public:
    // Nothing is switched when the pair is already current. A null context leaves none current for the scope. A
    // switch that the platform refuses still counts as one, so the previous pair is put back all the same.
    GLContextSetRestore(HGLRC context, HDC surface);
    ~GLContextSetRestore();
    GLContextSetRestore(const GLContextSetRestore&) = delete;
    GLContextSetRestore& operator=(const GLContextSetRestore&) = delete;

private:
    int m_switched = 0;
    HGLRC m_previousContext = nullptr;
    HDC m_previousSurface = nullptr;
};
