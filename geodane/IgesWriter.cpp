/*
 * Collects entities and turns them into the text of a complete IGES file. One pass builds the
 * directory and parameter sections side by side, because a directory entry needs the first line
 * number and line count of its parameter data, while a parameter line names its entity's directory
 * pointer. Add hands out those pointers by insertion order, and Text computes the same numbers
 * again.
 */
#include "geodane/IgesWriter.h"

#include <cstdio>

namespace {

// Columns 1-72 padded, the section letter, the sequence number in 7 columns.
std::string Line(const std::string& data, char section, int sequence)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%c%7d", section, sequence);
    std::string line = data.substr(0, 72);
    line.resize(72, ' ');
    return line + tail + "\n";
}

std::string Field8(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8d", value);
    return text;
}

} // namespace

int IgesWriter::Add(Entity entity)
{
    m_entities.push_back(std::move(entity));
    return int(2 * m_entities.size() - 1);
}

std::string IgesWriter::Text(const std::string& start) const
{
    std::string directory, parameters;
    int parameterLine = 1;
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        const Entity& e = m_entities[i];
        const int pointer = int(2 * i + 1);
        // Whole fields go onto a line while they fit; a field longer than a line is cut where the line ends.
        std::vector<std::string> lines(1);
        std::vector<std::string> fields{std::to_string(e.type)};
        fields.insert(fields.end(), e.fields.begin(), e.fields.end());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::string piece = fields[f] + (f + 1 == fields.size() ? ";" : ",");
            // Only a field that is itself longer than 64 columns reaches the loop below, and it
            // starts on an empty line: 150 characters become 64, 64 and 22.
            if (lines.back().size() + piece.size() > 64 && !lines.back().empty())
                lines.emplace_back();
            while (lines.back().size() + piece.size() > 64) {
                const std::size_t room = 64 - lines.back().size();
                lines.back() += piece.substr(0, room);
                piece.erase(0, room);
                lines.emplace_back();
            }
            lines.back() += piece;
        }
        const int first = parameterLine;
        for (std::string& l : lines) {
            l.resize(64, ' ');
            // The pointer fills columns 65 to 72, and the line numbers run on across entities.
            parameters += Line(l + Field8(pointer), 'P', parameterLine++);
        }
        directory += Line(Field8(e.type) + Field8(first) + Field8(0) + Field8(0) + Field8(0) + Field8(0) +
                              Field8(e.transformation) + Field8(0) + "00000000",
                          'D', pointer);
        directory += Line(Field8(e.type) + Field8(0) + Field8(0) + Field8(int(lines.size())) + Field8(e.form) +
                              std::string(24, ' ') + Field8(0),
                          'D', pointer + 1);
    }
    const int directoryLines = int(2 * m_entities.size());
    char terminate[64];
    // parameterLine is already the next free number, so the last one used is one less.
    std::snprintf(terminate, sizeof terminate, "S%7dG%7dD%7dP%7d", 1, 1, directoryLines, parameterLine - 1);
    return Line(start, 'S', 1) + Line("1H,,1H;;", 'G', 1) + directory + parameters + Line(terminate, 'T', 1);
}
