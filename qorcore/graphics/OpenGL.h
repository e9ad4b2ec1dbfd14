#pragma once
// Caches of the material and colour values last sent, so repeated identical calls during drawing never reach the
// driver, and the conversion of the system's Transform to an OpenGL matrix. The caches belong to the context that
// was current when they were filled: a call in another context starts them afresh, so a second context never
// misses a value because the first one already had it.
#include "qorcore/graphics/GLPlatform.h"

#include <QString>

class Transform;

class OpenGL
{
public:
    OpenGL() = delete;

    // Forgets every cached material and colour value.
    static void Init();

    // face: GL_FRONT, GL_BACK or GL_FRONT_AND_BACK; pname: GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION,
    // GL_SHININESS, GL_COLOR_INDEXES or GL_AMBIENT_AND_DIFFUSE.
    static void glMaterialfv(unsigned face, unsigned pname, const float* params);
    // The cached value, read from OpenGL first when it is not cached.
    static void glGetMaterialfv(unsigned face, unsigned pname, float* params);

    static void glColor4fv(const float* v);
    static void glColor4f(float r, float g, float b, float a);
    static void glColor3fv(const float* v);
    static void glColor3f(float r, float g, float b);
    // GL_CURRENT_COLOR comes from the colour cache while it holds a value; everything else from OpenGL.
    static void glGetFloatv(unsigned pname, float* params);

    // Column-major: element k is row k % 4, column k / 4 of the transform.
    static void GetGLMatrixFromTransform(const Transform& t, double* matrix16);
    static void glMultMatrix(const Transform& t);

    static void DumpState(const QString& text);

    // How many material and colour calls reached OpenGL since the process started (for the tests of the cache).
    static unsigned long SentCount();

private:
    struct MatFace
    {
        float values[6][4] = {};
        int set[6] = {};
    };
    static void EnsureContext();
    static int FaceIndex(unsigned face);
    static int ParamIndex(unsigned pname);
    static int ComponentCount(unsigned pname);
    static bool Equal(const float* a, const float* b, int count);
    static bool CachedEqual(int face, int param, const float* v, int count);
    static void Store(int face, int param, const float* v, int count);

    static MatFace faces[2];
    static float glColorLastValue[4];
    static int glColorSetFlag;
    static HGLRC cacheContext;
    static unsigned long sentCount;
};
