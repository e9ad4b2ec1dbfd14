#pragma once
// Walks a folder tree depth first. The folders of a level come first, each followed by its whole subtree, then
// the files of that level. Symbolic links are shown as files and never followed, so a link loop cannot recurse.
#include <QString>

class DirWalker
{
public:
    enum Kind { kFile = 1, kFolder = 2 };

    class Callback
    {
    public:
        virtual ~Callback() = default;
        // true goes on; false stops the whole walk at once.
        virtual bool Visit(const QString& folder, const QString& name, int kind) = 0;
    };

    // Nothing for a null folder; one trailing slash is ignored.
    static void Walk(const QString& folder, Callback& callback);

private:
    static bool WalkFolder(const QString& folder, Callback& callback);
};
