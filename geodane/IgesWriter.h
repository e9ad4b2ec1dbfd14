#pragma once
// Writes entities in the fixed-column IGES form the reader takes: one start line, the global section naming the
// default delimiters, two directory lines per entity, its parameter data packed into 64-column lines, and the
// terminate line with the section counts.
#include <string>
#include <vector>

class IgesWriter
{
public:
    struct Entity
    {
        int type = 0;
        int form = 0;
        int transformation = 0;
        std::vector<std::string> fields; // the parameters after the entity type, as written
    };

    // Adds the entity and returns its directory pointer (1, 3, 5, ...).
    int Add(Entity entity);
    std::string Text(const std::string& start = "Geodane") const;

private:
    std::vector<Entity> m_entities;
};
