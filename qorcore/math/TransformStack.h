#pragma once
// A stack of frames whose product gives the frame of a nested chain: the top frame expressed in the parent of
// the bottom one.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"

class TransformStack
{
public:
    TransformStack() = default;
    TransformStack(const TransformStack& other) = default;
    TransformStack& operator=(const TransformStack& other) = default;
    virtual ~TransformStack() = default;

    // Pushes a copy on top.
    void Push(const Transform& t);
    // Deletes the top frame; nothing happens on an empty stack.
    void Pop();
    // E0 * E1 * ... * En-1 (E0 pushed first); the identity for an empty stack.
    Transform Get() const;
    qint64 GetSize() const { return qint64(m_frames.GetSize()); }

private:
    QorObArray<Transform> m_frames;
};
