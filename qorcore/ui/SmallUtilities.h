#pragma once
// Two small helpers of the dialogs:
// - NameTumbler: a list of names from which a random one is drawn;
// - CSizeEx: a width and height that can be changed keeping their ratio.
#include "qorcore/math/RandomDataGenerator.h"

#include <QSize>
#include <QStringList>

class NameTumbler
{
public:
    NameTumbler();
    virtual ~NameTumbler();
    NameTumbler(const NameTumbler&) = delete;
    NameTumbler& operator=(const NameTumbler&) = delete;

    void ResetNames() { m_names.clear(); }
    void AddName(const QString& name) { m_names << name; }
    // A name picked at random; "empty" while there are none.
    QString GetTumbledName();
    // The numbers behind the choice (seeded from the time at construction).
    RandomDataGenerator& Generator() { return m_generator; }

private:
    RandomDataGenerator m_generator;
    QStringList m_names;
};

class CSizeEx
{
public:
    CSizeEx() = default;
    CSizeEx(const QSize& size) : cx(size.width()), cy(size.height()) {}
    CSizeEx(int width, int height) : cx(width), cy(height) {}
    CSizeEx(const CSizeEx&) = default;
    CSizeEx& operator=(const CSizeEx&) = default;
    CSizeEx& operator=(const QSize& size);
    virtual ~CSizeEx() = default;

    // The other side follows in the same ratio, truncated. A size with a zero side has no ratio: it stays as it is.
    void SetWidth(int width);
    void SetHeight(int height);
    QSize ToSize() const { return QSize(cx, cy); }
    bool operator==(const CSizeEx& other) const { return cx == other.cx && cy == other.cy; }

    int cx = 0;
    int cy = 0;
};
