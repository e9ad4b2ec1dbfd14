/*
 * Stands between the drawing code and the OpenGL driver and drops material and colour calls that
 * would send values the driver already has. Each setter first calls EnsureContext, then compares
 * the request with the static cache, and stores and forwards it only when something differs. The
 * cache describes one context at a time, and a call made under another context empties it.
 * Material or colour changed by calling OpenGL directly goes unnoticed here, so a later request
 * could be dropped wrongly unless Init is called after such a change.
 */
#include "qorcore/graphics/OpenGL.h"

#include "qorcore/math/Transform.h"

#include <GL/glew.h>

#include <algorithm>

OpenGL::MatFace OpenGL::faces[2];
float OpenGL::glColorLastValue[4] = {};
int OpenGL::glColorSetFlag = 0;
HGLRC OpenGL::cacheContext = nullptr;
unsigned long OpenGL::sentCount = 0;

// Clears the set flags, so the next material or colour request is sent whatever its value. The
// sent count is left alone because it runs for the whole process.
void OpenGL::Init()
{
    faces[0] = MatFace();
    faces[1] = MatFace();
    std::fill(std::begin(glColorLastValue), std::end(glColorLastValue), 0.0f);
    glColorSetFlag = 0;
    cacheContext = GLPlatform::CurrentContext();
}

// Must run before any cache lookup. Only the last context is remembered, so switching from A to B
// and back to A empties the cache twice.
void OpenGL::EnsureContext()
{
    if (GLPlatform::CurrentContext() != cacheContext)
        Init();
}

int OpenGL::FaceIndex(unsigned face)
{
    return face == GL_BACK ? 1 : 0;
}

// Gives the column in MatFace. GL_AMBIENT has no case of its own and takes the default, 0.
int OpenGL::ParamIndex(unsigned pname)
{
    switch (pname) {
    case GL_DIFFUSE: return 1;
    case GL_SPECULAR: return 2;
    case GL_EMISSION: return 3;
    case GL_SHININESS: return 4;
    case GL_COLOR_INDEXES: return 5;
    default: return 0;
    }
}

int OpenGL::ComponentCount(unsigned pname)
{
    if (pname == GL_SHININESS)
        return 1;
    return pname == GL_COLOR_INDEXES ? 3 : 4;
}

// Compares exactly, without a tolerance, so the smallest change in a value is still sent.
bool OpenGL::Equal(const float* a, const float* b, int count)
{
    if (!a || !b)
        return a == b;
    return std::equal(a, a + count, b);
}

// The set flag is tested first because a cleared entry holds zeros, which would otherwise match a
// request for black that was never sent.
bool OpenGL::CachedEqual(int face, int param, const float* v, int count)
{
    return faces[face].set[param] && Equal(faces[face].values[param], v, count);
}

void OpenGL::Store(int face, int param, const float* v, int count)
{
    faces[face].set[param] = 1;
    if (v)
        std::copy(v, v + count, faces[face].values[param]);
}

void OpenGL::glMaterialfv(unsigned face, unsigned pname, const float* params)
{
    EnsureContext();
    const int ambient = ParamIndex(GL_AMBIENT);
    const int diffuse = ParamIndex(GL_DIFFUSE);
    // A request for both faces may be skipped only when the front and the back both hold the
    // values already; one differing face sends it to both.
    if (face == GL_FRONT_AND_BACK) {
        // The combined parameter has no column of its own. It is kept as separate ambient and
        // diffuse entries, so a later GL_DIFFUSE request with the same four values is recognised
        // as a repeat.
        if (pname == GL_AMBIENT_AND_DIFFUSE) {
            bool same = true;
            for (int f = 0; f < 2; ++f)
                same = same && CachedEqual(f, ambient, params, 4) && CachedEqual(f, diffuse, params, 4);
            if (same)
                return;
            for (int f = 0; f < 2; ++f) {
                Store(f, ambient, params, 4);
                Store(f, diffuse, params, 4);
            }
            ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, params);
        } else {
            const int p = ParamIndex(pname);
            const int n = ComponentCount(pname);
            if (CachedEqual(0, p, params, n) && CachedEqual(1, p, params, n))
                return;
            Store(0, p, params, n);
            Store(1, p, params, n);
            ::glMaterialfv(GL_FRONT, pname, params);
            ::glMaterialfv(GL_BACK, pname, params);
        }
        ++sentCount;
        return;
    }
    const int f = FaceIndex(face);
    if (pname == GL_AMBIENT_AND_DIFFUSE) {
        if (CachedEqual(f, ambient, params, 4) && CachedEqual(f, diffuse, params, 4))
            return;
        Store(f, ambient, params, 4);
        Store(f, diffuse, params, 4);
    } else {
        const int p = ParamIndex(pname);
        const int n = ComponentCount(pname);
        if (CachedEqual(f, p, params, n))
            return;
        Store(f, p, params, n);
    }
    ::glMaterialfv(face, pname, params);
    ++sentCount;
}

void OpenGL::glGetMaterialfv(unsigned face, unsigned pname, float* params)
{
    EnsureContext();
    const int f = FaceIndex(face);
    const int p = ParamIndex(pname);
    const int n = ComponentCount(pname);
    // A value read from the driver is copied into the cache array but its set flag stays 0, so the
    // next query reads it again and the next setter call is still sent.
    if (!faces[f].set[p]) {
        float read[4] = {};
        ::glGetMaterialfv(f == 1 ? GL_BACK : GL_FRONT, pname, read);
        std::copy(read, read + n, faces[f].values[p]);
    }
    if (params)
        std::copy(faces[f].values[p], faces[f].values[p] + n, params);
}

void OpenGL::glColor4fv(const float* v)
{
    if (!v)
        return;
    EnsureContext();
    // The flag is needed because the stored colour starts as (0, 0, 0, 0), which is also a colour
    // a caller may ask for.
    if (glColorSetFlag && Equal(glColorLastValue, v, 4))
        return;
    glColorSetFlag = 1;
    std::copy(v, v + 4, glColorLastValue);
    ::glColor4fv(v);
    ++sentCount;
}

void OpenGL::glColor4f(float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    glColor4fv(v);
}

// Goes through the four-component path with alpha 1, so three- and four-component calls share one
// cached colour.
void OpenGL::glColor3fv(const float* v)
{
    if (v)
        glColor4f(v[0], v[1], v[2], 1.0f);
}

void OpenGL::glColor3f(float r, float g, float b)
{
    glColor4f(r, g, b, 1.0f);
}

void OpenGL::glGetFloatv(unsigned pname, float* params)
{
    EnsureContext();
    if (pname == GL_CURRENT_COLOR && glColorSetFlag) {
        std::copy(glColorLastValue, glColorLastValue + 4, params);
        return;
    }
    ::glGetFloatv(pname, params);
}

void OpenGL::GetGLMatrixFromTransform(const Transform& t, double* matrix16)
{
    double m[4][4];
    t.Get(m);
    // The index runs down each column first: k = 13 takes m[1][3], the second row of the fourth
    // column.
    for (int k = 0; k < 16; ++k)
        matrix16[k] = m[k % 4][k / 4];
}

void OpenGL::glMultMatrix(const Transform& t)
{
    double m[16];
    GetGLMatrixFromTransform(t, m);
    ::glMultMatrixd(m);
}

void OpenGL::DumpState(const QString&)
{
}

unsigned long OpenGL::SentCount()
{
    return sentCount;
}
