/*
 * Stores copies of pushed transforms and multiplies them oldest first, so the newest acts on a
 * point first; an empty stack gives the identity.
 */
#include "qorcore/math/TransformStack.h"

void TransformStack::Push(const Transform& t)
{
    m_frames.Add(std::make_unique<Transform>(t));
}

void TransformStack::Pop()
{
    if (m_frames.GetSize() > 0)
        m_frames.DeleteAndRemoveAt(m_frames.GetSize() - 1);
}

Transform TransformStack::Get() const
{
    Transform product;
    for (quint64 i = 0; i < m_frames.GetSize(); ++i)
        product.Multiply(product, m_frames.Get(i));
    return product;
}
