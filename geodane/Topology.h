#pragma once
// A small boundary representation and the solver that finds where a point meets it: vertices, edges (polylines
// between two vertices) and planar faces bounded by edges, searched element by element. Shapes are views of a
// body: a shape names its own edges, while the search trees belong to the whole body.
#include "geodane/KitStatus.h"
#include "geodane/KitVectors.h"

#include <deque>
#include <unordered_set>
#include <vector>

struct IwVertex
{
    IwVector3d point;
    int index = 0;
};

struct IwEdge
{
    IwVertex* start = nullptr;
    IwVertex* end = nullptr;
    std::vector<IwVector3d> points; // the polyline from start to end, both included
    int index = 0;

    IwExtent3d Box() const;
    // The edge's point nearest p.
    IwVector3d ClosestPoint(const IwVector3d& p) const;
};

struct IwFace
{
    std::vector<IwEdge*> edges;
    std::vector<IwVector3d> outline; // the boundary polygon, in order, not repeated at the end
    IwVector3d normal;
    int index = 0;

    IwExtent3d Box() const;
    // Whether the foot of p on the face's plane lies inside the outline; the foot when it does.
    bool Project(const IwVector3d& p, IwVector3d& foot) const;
    // Where the ray from p along dir meets the face (ahead of p, inside the outline).
    bool RayHit(const IwVector3d& p, const IwVector3d& dir, IwVector3d& hit) const;
};

// The elements a search looks through.
template <typename T>
struct IwSearchTree
{
    std::vector<const T*> elements;
};

// The box around a point that the search compares elements against.
struct IwPointTree
{
    IwPointTree(const IwVector3d& p, double tolerance) : point(p) { box.Add(p); box = box.Expanded(tolerance); }
    IwVector3d point;
    IwExtent3d box;
};

class IwBrep
{
public:
    IwVertex* AddVertex(const IwVector3d& p);
    // A straight edge, or a polyline through the given inner points.
    IwEdge* AddEdge(IwVertex* start, IwVertex* end, const std::vector<IwVector3d>& inner = {});
    // A planar face bounded by the edges, which must run head to tail round the face. Null when they do not or
    // the outline has no area.
    IwFace* AddFace(const std::vector<IwEdge*>& edges);

    const IwSearchTree<IwVertex>& VertexTree() const { return m_vertexTree; }
    const IwSearchTree<IwEdge>& EdgeTree() const { return m_edgeTree; }
    const IwSearchTree<IwFace>& FaceTree() const { return m_faceTree; }
    const std::deque<IwEdge>& Edges() const { return m_edges; }

private:
    std::deque<IwVertex> m_vertices; // deques: elements keep their addresses as more are added
    std::deque<IwEdge> m_edges;
    std::deque<IwFace> m_faces;
    IwSearchTree<IwVertex> m_vertexTree;
    IwSearchTree<IwEdge> m_edgeTree;
    IwSearchTree<IwFace> m_faceTree;
};

// A part of a body: its own edges; searches go through the body's trees.
class IwShape
{
public:
    explicit IwShape(const IwBrep& brep) : m_brep(&brep) {}
    void AddEdge(const IwEdge* edge) { m_edges.push_back(edge); }
    void GetEdges(std::vector<const IwEdge*>& edges) const { edges = m_edges; }
    const IwBrep& Brep() const { return *m_brep; }

private:
    const IwBrep* m_brep;
    std::vector<const IwEdge*> m_edges;
};

// What a solution's second integer field says it lies on.
enum IwTopologyKind : int
{
    IW_TOPO_VERTEX = 0,
    IW_TOPO_EDGE = 1,
    IW_TOPO_FACE = 2,
};

struct IwSolution
{
    const void* object = nullptr;
    int m_nIntField1 = 0; // the element's index in its body
    int m_nIntField2 = 0; // IwTopologyKind
    double distance = 0;
    IwVector3d point;
};

class IwSolutionArray
{
public:
    void RemoveAll() { m_items.clear(); }
    void Add(const IwSolution& s) { m_items.push_back(s); }
    std::size_t GetSize() const { return m_items.size(); }
    const IwSolution& operator[](std::size_t i) const { return m_items[i]; }
    IwSolution& operator[](std::size_t i) { return m_items[i]; }

private:
    std::vector<IwSolution> m_items;
};

// Operation types of the solver. A point solve looks for the nearest point of each element within the first
// tolerance, for every type but IW_SO_ALONG_VECTOR, which casts a ray from the point along the vector and meets
// faces only. (The finer distinctions between the other types do not arise for straight edges and planar faces.)
enum IwSolverOperationType : int
{
    IW_SO_MINIMIZE = 0,
    IW_SO_ALONG_VECTOR = 5,
};

// Kinds of solution asked for: IW_SR_SINGLE keeps the nearest only, IW_SR_ALL every one found.
enum IwSolutionKind : int
{
    IW_SR_SINGLE = 1,
    IW_SR_ALL = 2,
};

// Edges a solve is limited to.
using IwEdgeMap = std::unordered_set<const IwEdge*>;

class IwTopologySolver
{
public:
    IwTopologySolver(int operationType, int solutionKind, double tolerance, double angleTolerance,
                     const IwVector3d& vector, IwSolutionArray& solutions);
    IwTopologySolver(const IwTopologySolver&) = default;
    IwTopologySolver& operator=(const IwTopologySolver&) = default;
    virtual ~IwTopologySolver() = default;

    // Limits the solves to the map's edges, the vertices they join and the faces they bound; the solver does not
    // own the map.
    void SetEdgeMap(IwEdgeMap* map) { m_edgeMap = map; }
    IwEdgeMap* EdgeMap() const { return m_edgeMap; }

    int SolvePoint(const IwPointTree& point, const IwSearchTree<IwVertex>& vertices);
    int SolvePoint(const IwPointTree& point, const IwSearchTree<IwEdge>& edges);
    int SolvePoint(const IwPointTree& point, const IwSearchTree<IwFace>& faces);

protected:
    void AddSolution(const IwSolution& s);
    bool Counts(const IwVertex& v) const;
    bool Counts(const IwEdge& e) const;
    bool Counts(const IwFace& f) const;

    int m_operationType;
    int m_solutionKind;
    double m_tolerance;
    double m_angleTolerance;
    IwVector3d m_vector;
    IwSolutionArray* m_solutions;
    IwEdgeMap* m_edgeMap = nullptr;
};
