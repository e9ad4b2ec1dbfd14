/*
 * Turns vertex arrays into immediate-mode calls on a sink, either as one primitive passed straight
 * through or as a polygon with holes cut up by the GLU tessellator. Both paths end in the same
 * per-vertex step. For a polygon with holes, one record per vertex goes to GLU, which hands the
 * records back to the callbacks; these reach the sink through a state object passed along as
 * polygon data. Records, state and blended vertices must stay in place until the polygon has been
 * ended.
 */
#include "geodane/PolygonOutput.h"

#include "geodane/KitStatus.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <deque>
#include <memory>
#include <new>

namespace {

// Holds no data of its own: each call goes straight to the current context, so one instance can
// serve all callers.
class OpenGLSink final : public QorPrimitiveSink
{
public:
    void Begin(unsigned mode) override { glBegin(GLenum(mode)); }
    void End() override { glEnd(); }
    void EdgeFlag(bool boundary) override { glEdgeFlag(boundary ? GL_TRUE : GL_FALSE); }
    void AmbientMaterial(const float rgba[4]) override { glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, rgba); }
    void Normal(const double normal[3]) override { glNormal3dv(normal); }
    void Vertex(const double coords[3]) override { glVertex3dv(coords); }
};

// Colour and normal go out before the coordinates because glVertex takes whatever colour and
// normal are current at that moment. A null colour or normal sends nothing, so the vertex keeps
// the value the sink already had.
void EmitVertex(QorPrimitiveSink& sink, const double* coords, const double* normal, const float* color)
{
    if (color) {
        // The input colours have three components and the material call takes four, so alpha is
        // fixed at 1, fully opaque.
        const float rgba[4] = { color[0], color[1], color[2], 1.0f };
        sink.AmbientMaterial(rgba);
    }
    if (normal)
        sink.Normal(normal);
    sink.Vertex(coords);
}

// A vertex the tessellator made where contours cross, with its own storage for what it blends.
struct CombinedVertex
{
    double coords[3] = {};
    double normal[3] = {};
    float color[3] = {};
    // Points into the three arrays above, so a copied or moved object would still refer to the old
    // one's storage. The address of this record is what GLU gets.
    QorVertGLData record;
};

// What the tessellator's callbacks work on during one polygon.
struct Tessellation
{
    QorPrimitiveSink& sink;
    std::deque<CombinedVertex> combined; // a deque: its elements never move while it grows
    GLenum error = 0;
};

// The data argument of these callbacks is the pointer given to gluTessBeginPolygon, here the
// Tessellation. GLAPIENTRY must stay, as GLU calls them with that calling convention.
void GLAPIENTRY OnBegin(GLenum mode, void* data)
{
    static_cast<Tessellation*>(data)->sink.Begin(mode);
}
void GLAPIENTRY OnEnd(void* data)
{
    static_cast<Tessellation*>(data)->sink.End();
}
// Registering an edge flag callback also makes GLU emit separate triangles only, since flags
// cannot be set per edge within fans and strips.
void GLAPIENTRY OnEdgeFlag(GLboolean flag, void* data)
{
    static_cast<Tessellation*>(data)->sink.EdgeFlag(flag);
}

// The vertex is either a record built from the caller's arrays or the record of a CombinedVertex;
// both have the same type, so no distinction is needed here.
void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const auto* record = static_cast<const QorVertGLData*>(vertex);
    EmitVertex(static_cast<Tessellation*>(data)->sink, record->coords, record->normal, record->color);
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** outData, void* data)
{
    auto* tess = static_cast<Tessellation*>(data);
    // This runs inside GLU's C code: nothing may be thrown through it. Without a new vertex GLU reports an error
    // through OnError and the polygon is dropped.
    try {
        CombinedVertex& v = tess->combined.emplace_back();
        // First pass: a normal or colour is blended only if every vertex present has one, because
        // the second pass reads those pointers without checking them again.
        bool haveNormal = true, haveColor = true, any = false;
        for (int i = 0; i < 4; ++i) {
            // GLU may pass fewer than four source vertices and leaves the other entries null.
            const auto* in = static_cast<const QorVertGLData*>(vertexData[i]);
            if (!in)
                continue;
            any = true;
            haveNormal = haveNormal && in->normal;
            haveColor = haveColor && in->color;
        }
        for (int k = 0; k < 3; ++k)
            v.coords[k] = coords[k];
        for (int i = 0; i < 4; ++i) {
            const auto* in = static_cast<const QorVertGLData*>(vertexData[i]);
            if (!in)
                continue;
            // Weighted sum of the sources. Two vertices at weight 0.5 with colours (1, 0, 0) and
            // (0, 0, 1) give (0.5, 0, 0.5).
            for (int k = 0; k < 3; ++k) {
                if (haveNormal)
                    v.normal[k] += weight[i] * in->normal[k];
                if (haveColor)
                    v.color[k] += weight[i] * in->color[k];
            }
        }
        v.record.coords = v.coords;
        // Without any source the two flags are still true from their start values; testing any as
        // well keeps a normal or colour of zeros from being sent.
        v.record.normal = any && haveNormal ? v.normal : nullptr;
        v.record.color = any && haveColor ? v.color : nullptr;
        *outData = &v.record;
    } catch (const std::bad_alloc&) {
        tess->error = GLU_OUT_OF_MEMORY;
    }
}

void GLAPIENTRY OnError(GLenum error, void* data)
{
    static_cast<Tessellation*>(data)->error = error;
    IwErrorTrace::Report(IW_ERR_FAILURE, "Qorgfx_OutputHolyPolygon: the tessellator failed");
}

// Lets a unique_ptr own the tessellator, so it is released on whichever path the function returns.
struct TessDeleter
{
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

// GLU takes every callback as a function without parameters and goes by the constant to call it
// with the real ones. The cast hides a mismatch from the compiler, so constant and signature must
// be matched by hand; the _DATA constants are those that add the trailing data pointer.
template <typename Callback>
void SetCallback(GLUtesselator* tess, GLenum which, Callback callback)
{
    gluTessCallback(tess, which, reinterpret_cast<void(GLAPIENTRY*)()>(callback));
}

} // namespace

// Created on the first call and kept until the program ends, so the reference can be held.
QorPrimitiveSink& QorOpenGLSink()
{
    static OpenGLSink sink;
    return sink;
}

void Qorgfx_OutputPolygons(unsigned type, unsigned count, const IwVector3d* vertices, const IwVector3d* normals,
                           const IwVector3f* colors)
{
    Qorgfx_OutputPolygons(type, count, vertices, normals, colors, QorOpenGLSink());
}

void Qorgfx_OutputPolygons(unsigned type, unsigned count, const IwVector3d* vertices, const IwVector3d* normals,
                           const IwVector3f* colors, QorPrimitiveSink& sink)
{
    // Triangles, quadrilaterals and polygons all go out as GL_POLYGON and differ only in the count
    // they accept: 4 vertices pass as a quadrilateral but are refused as a triangle.
    GLenum mode = GL_POLYGON;
    bool countFits = false;
    switch (type) {
    case QOR_PRIMITIVE_TRIANGLE: countFits = count == 3; break;
    case QOR_PRIMITIVE_QUADRILATERAL: countFits = count == 4; break;
    case QOR_PRIMITIVE_POLYGON: countFits = count >= 3; break;
    // A fan or strip of n vertices gives n - 2 triangles, so 3 is the least that draws anything.
    case QOR_PRIMITIVE_FAN:
        mode = GL_TRIANGLE_FAN;
        countFits = count >= 3;
        break;
    case QOR_PRIMITIVE_STRIP:
        mode = GL_TRIANGLE_STRIP;
        countFits = count >= 3;
        break;
    default:
        // Vertices outside a begun primitive are an OpenGL error and would still change the current normal and
        // material: an unknown type draws nothing at all.
        IwErrorTrace::Report(IW_ERR_FAILURE, "Qorgfx_OutputPolygons: unknown primitive type");
        return;
    }
    // Tested before Begin, so a refused call leaves the sink without an open primitive.
    if (!countFits || !vertices) {
        IwErrorTrace::Report(IW_ERR_FAILURE, "Qorgfx_OutputPolygons: wrong vertex count for the type");
        return;
    }
    sink.Begin(mode);
    // Normals and colours are read with the vertex index, so an array that is given needs count
    // entries.
    for (unsigned i = 0; i < count; ++i)
        EmitVertex(sink, vertices[i].Data(), normals ? normals[i].Data() : nullptr,
                   colors ? colors[i].Data() : nullptr);
    sink.End();
}

void Qorgfx_OutputHolyPolygon(unsigned contourCount, const unsigned* vertexCounts, const IwVector3d* vertices,
                              const IwVector3d* normals, const IwVector3f* colors)
{
    Qorgfx_OutputHolyPolygon(contourCount, vertexCounts, vertices, normals, colors, QorOpenGLSink());
}

void Qorgfx_OutputHolyPolygon(unsigned contourCount, const unsigned* vertexCounts, const IwVector3d* vertices,
                              const IwVector3d* normals, const IwVector3f* colors, QorPrimitiveSink& sink)
{
    if (contourCount == 0 || !vertexCounts || !vertices) {
        IwErrorTrace::Report(IW_ERR_FAILURE, "Qorgfx_OutputHolyPolygon: no contour");
        return;
    }
    // A lone triangle needs no cutting up. It reaches the sink as one GL_POLYGON, without the edge
    // flags that the tessellated path sends.
    if (contourCount == 1 && vertexCounts[0] == 3) {
        Qorgfx_OutputPolygons(QOR_PRIMITIVE_TRIANGLE, 3, vertices, normals, colors, sink);
        return;
    }
    if (contourCount == 1 && vertexCounts[0] < 3) {
        IwErrorTrace::Report(IW_ERR_FAILURE, "Qorgfx_OutputHolyPolygon: fewer than 3 vertices");
        return;
    }

    // The tessellator keeps the record addresses until the polygon ends, so the array takes its final size before
    // the first record is written and never grows afterwards.
    std::size_t total = 0;
    // Contours of 4 and 3 vertices make 7 records, the hole starting at record 4.
    for (unsigned c = 0; c < contourCount; ++c)
        total += vertexCounts[c];
    auto records = std::make_unique<QorVertGLDataArray>();
    records->SetTypeNumber(IW_VERT_GL_DATA_ARRAY);
    if (!records->ReSize(total)) {
        IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Qorgfx_OutputHolyPolygon: vertex records");
        return;
    }
    // The records hold addresses within the caller's arrays, not copies, so those arrays must stay
    // unchanged until the tessellation is done.
    for (std::size_t i = 0; i < total; ++i)
        (*records)[i] = { vertices[i].Data(), normals ? normals[i].Data() : nullptr,
                          colors ? colors[i].Data() : nullptr };

    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess) {
        IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Qorgfx_OutputHolyPolygon: tessellator");
        return;
    }
    // Has to outlive gluTessEndPolygon: the callbacks write to it, and its deque owns the vertices
    // made at crossings.
    Tessellation state{ sink, {}, 0 };
    SetCallback(tess.get(), GLU_TESS_BEGIN_DATA, &OnBegin);
    SetCallback(tess.get(), GLU_TESS_END_DATA, &OnEnd);
    SetCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, &OnEdgeFlag);
    SetCallback(tess.get(), GLU_TESS_VERTEX_DATA, &OnVertex);
    SetCallback(tess.get(), GLU_TESS_COMBINE_DATA, &OnCombine);
    SetCallback(tess.get(), GLU_TESS_ERROR_DATA, &OnError);

    // No winding rule is set, so GLU's default odd rule applies: a point within the outside
    // contour and one hole is enclosed twice and stays empty, whichever way the hole runs. No
    // normal is set either, so GLU works out the plane from the vertices.
    gluTessBeginPolygon(tess.get(), &state);
    // Runs on across the contours and is not reset, since their vertices lie one after another.
    std::size_t index = 0;
    for (unsigned c = 0; c < contourCount; ++c) {
        gluTessBeginContour(tess.get());
        for (unsigned i = 0; i < vertexCounts[c]; ++i, ++index) {
            QorVertGLData& record = (*records)[index];
            // GLU copies the coordinates; only the record pointer is kept.
            gluTessVertex(tess.get(), const_cast<GLdouble*>(record.coords), &record);
        }
        gluTessEndContour(tess.get());
    }
    // The triangles are produced in here: the begin, edge flag, vertex and end callbacks run
    // before this returns, while records and state still exist.
    gluTessEndPolygon(tess.get());
}
