#pragma once
// Turns the entities of a read IGES file into geometric objects: one handler per entity type, a nested build of
// the entities an entity points to (bounding curves), and the common handling of the directory entry's attributes
// and transformation matrix. Pointers are followed with a depth limit and a check for cycles, and the curves one
// entity builds are bounded in size, so a hostile file cannot recurse or grow without end.
#include "geodane/IgesFile.h"
#include "geodane/PlaneObjects.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Owns the one object an entity's handler produced.
class HwNlibObjectHolder
{
public:
    void Set(std::unique_ptr<NObject> object) { m_object = std::move(object); }
    NObject* Get() const { return m_object.get(); }
    std::unique_ptr<NObject> Release() { return std::move(m_object); }

private:
    std::unique_ptr<NObject> m_object;
};

class HwNlibIgesProcessor
{
public:
    // Message kinds of the sink; kind 5 says an entity could not be handled.
    enum MessageKind : int
    {
        MSG_INFO = 1,
        MSG_WARNING = 3,
        MSG_NOT_HANDLED = 5,
    };
    // Receives the translator's messages; returns IW_SUCCESS, or a failure status of its own.
    using MessageSink = std::function<int(int kind, const std::string& text)>;

    static constexpr int kMaxPointerDepth = 16;
    static constexpr std::size_t kMaxCurvePoints = std::size_t(1) << 20;
    static constexpr int kArcSegments = 64;
    // Entities one translation may visit, nested ones included: a composite curve may name the same large curve
    // many times over.
    static constexpr std::size_t kMaxEntityVisits = 100000;

    explicit HwNlibIgesProcessor(const IgesFile& file) : m_file(file) {}
    HwNlibIgesProcessor(const HwNlibIgesProcessor&) = delete;
    HwNlibIgesProcessor& operator=(const HwNlibIgesProcessor&) = delete;

    // Without a sink of its own the translator keeps the messages (Messages()).
    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    const std::vector<std::string>& Messages() const { return m_messages; }
    int SendMessage(int kind, const std::string& text);

    // Translates the entity the directory pointer refers to; on IW_SUCCESS the holder owns the result.
    int ProcessEntity(int dePointer, HwNlibObjectHolder& holder);
    // Builds the curve an entity points to, as a nested translation. IW_ERR_FAILURE when the pointer is 0, refers
    // to no entry, to an entity that is no curve, or to one being built already (a cycle).
    int BuildEntity(int dePointer, std::unique_ptr<NCurve>& curve);
    // The current entity's level, colour and label onto the held object, then its transformation matrix.
    int AttributesAndTransformations(HwNlibObjectHolder& holder);

    // Entity 108, the plane: form 0 an unbounded plane, form 1 a plane bounded by a curve.
    int Process108(HwNlibObjectHolder& holder);

protected:
    const IgesDirectoryEntry& CurrentEntry() const { return *m_current; }
    IgesParamIterator& Params() { return m_params; }

private:
    int ProcessCurve(HwNlibObjectHolder& holder);
    int ReadLine(NCurve& curve);
    int ReadArc(NCurve& curve);
    int ReadCopiousData(NCurve& curve);
    int ReadComposite(NCurve& curve);
    int TransformationOf(int dePointer, NTransform& t);

    const IgesFile& m_file;
    const IgesDirectoryEntry* m_current = nullptr;
    int m_currentPointer = 0;
    IgesParamIterator m_params;
    std::vector<int> m_open; // entities being translated, outermost first
    std::size_t m_visits = 0; // entities visited by the outermost translation
    MessageSink m_sink;
    std::vector<std::string> m_messages;
};
