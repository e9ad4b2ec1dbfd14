#pragma once
// A reader of IGES files in the fixed-column ASCII form: the start, global, directory, parameter and terminate
// sections of 80-column lines. It keeps the directory entries and hands out the parameter data of one entity as
// its list of fields. An IGES file comes from outside: nothing in it is trusted, lines of the wrong shape, pointers
// that lead nowhere and parameter data that ends early are reported as failures.
#include "geodane/KitStatus.h"
#include "geodane/KitVectors.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One entity's directory entry (two lines of ten 8-column fields).
struct IgesDirectoryEntry
{
    int entityType = 0;
    int parameterStart = 0; // sequence number of the entity's first parameter line
    int transformation = 0; // pointer to a transformation matrix entity, 0 for none
    int level = 0;
    int color = 0;
    int parameterLineCount = 0;
    int form = 0;
    std::string label;
};

class IgesFile
{
public:
    // Larger files are refused before any of them is read: the whole text is held in memory.
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    // Reads the whole file from its bytes. IW_SUCCESS, or IW_ERR_FAILURE for anything not in the fixed-column form
    // (the reader then holds no entities).
    int Parse(std::string_view bytes);

    std::size_t EntryCount() const { return m_entries.size(); }
    // The entry a directory pointer (the sequence number of its first line: 1, 3, 5, ...) refers to; null for a
    // pointer that refers to no entry.
    const IgesDirectoryEntry* Entry(int dePointer) const;
    // The pointer of the index-th entry.
    static int PointerOfIndex(std::size_t index) { return int(2 * index + 1); }

    // The parameter fields of an entity, after its entity type, up to the record delimiter. IW_ERR_FAILURE when the
    // data lies outside the parameter section, its lines belong to another entity, a string runs past the data or
    // the record delimiter is missing.
    int Parameters(int dePointer, std::vector<std::string>& fields) const;

    char ParameterDelimiter() const { return m_parameterDelimiter; }
    char RecordDelimiter() const { return m_recordDelimiter; }

private:
    int ParseGlobal(const std::string& text);

    std::vector<IgesDirectoryEntry> m_entries;
    std::vector<std::string> m_parameterLines; // columns 1-72 of each parameter line, in order
    char m_parameterDelimiter = ',';
    char m_recordDelimiter = ';';
};

// Walks the parameter fields of one entity. Reading a field past the last one fails: parameter data that ends
// early is an error here, never a silent zero. An empty field is the IGES default value (0).
class IgesParamIterator
{
public:
    IgesParamIterator() = default;
    explicit IgesParamIterator(std::vector<std::string> fields) : m_fields(std::move(fields)) {}

    // The current field as a finite real (Fortran "D" exponents are accepted).
    int ReadReal(double& value) const;
    int ReadInteger(int& value) const;
    int ReadPointer(int& pointer) const { return ReadInteger(pointer); }
    void Advance() { ++m_index; }
    bool AtEnd() const { return m_index >= m_fields.size(); }
    std::size_t Remaining() const { return AtEnd() ? 0 : m_fields.size() - m_index; }

    // Three consecutive reals as a point, advancing past each; the first failing read's status.
    int ReadPoint(IwVector3d& point);

private:
    std::vector<std::string> m_fields;
    std::size_t m_index = 0;
};
