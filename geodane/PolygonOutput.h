#pragma once
// Drawing of polygon lists and of polygons with holes. Primitives go to a sink: the OpenGL sink draws them with the
// current context; other sinks (a recorder in tests, an exporter) receive exactly the same calls.
#include "geodane/KitVectors.h"

// One vertex handed to the tessellator: its coordinates and, where given, its normal and colour.
struct QorVertGLData
{
    const double* coords = nullptr;
    const double* normal = nullptr;
    const float* color = nullptr;
};
using QorVertGLDataArray = IwSArray<QorVertGLData, 256>;

// Primitive types of Qorgfx_OutputPolygons.
enum QorPrimitiveType : unsigned
{
    QOR_PRIMITIVE_TRIANGLE = 0,
    QOR_PRIMITIVE_QUADRILATERAL = 1,
    QOR_PRIMITIVE_POLYGON = 2,
    QOR_PRIMITIVE_FAN = 3,
    QOR_PRIMITIVE_STRIP = 4,
};

// Receives immediate-mode primitives; modes are OpenGL's (GL_TRIANGLES, GL_POLYGON, ...).
class QorPrimitiveSink
{
public:
    virtual ~QorPrimitiveSink() = default;
    virtual void Begin(unsigned mode) = 0;
    virtual void End() = 0;
    virtual void EdgeFlag(bool boundary) = 0;
    // Front-and-back ambient material colour.
    virtual void AmbientMaterial(const float rgba[4]) = 0;
    virtual void Normal(const double normal[3]) = 0;
    virtual void Vertex(const double coords[3]) = 0;
};

// The sink that draws into the OpenGL context current on the calling thread.
QorPrimitiveSink& QorOpenGLSink();

// Draws one primitive of the type through the vertices, with a normal and an ambient colour per vertex where those
// arrays are given. A count the type cannot take, or an unknown type, draws nothing and reports IW_ERR_FAILURE to
// the error trace.
void Qorgfx_OutputPolygons(unsigned type, unsigned count, const IwVector3d* vertices, const IwVector3d* normals,
                           const IwVector3f* colors);
void Qorgfx_OutputPolygons(unsigned type, unsigned count, const IwVector3d* vertices, const IwVector3d* normals,
                           const IwVector3f* colors, QorPrimitiveSink& sink);

// Draws the polygon whose first contour is its outside and whose further contours are holes; the vertices (and
// normals and colours, where given) of all contours follow one another. Contours that cross are split where they
// meet (the new vertices take blended normals and colours). Failures go to the error trace.
void Qorgfx_OutputHolyPolygon(unsigned contourCount, const unsigned* vertexCounts, const IwVector3d* vertices,
                              const IwVector3d* normals, const IwVector3f* colors);
void Qorgfx_OutputHolyPolygon(unsigned contourCount, const unsigned* vertexCounts, const IwVector3d* vertices,
                              const IwVector3d* normals, const IwVector3f* colors, QorPrimitiveSink& sink);
