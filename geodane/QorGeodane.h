#pragma once
// Process-wide settings of the geometry library. Only these accessors read them: callers that multiply large
// matrices ask whether to do it on several threads, and from what size on.
class QorGeodane
{
public:
    static void SetMatrixMultiThread(bool enable);
    static bool GetMatrixMultiThread();
    static void SetCriticalMatrixSize(const int& size);
    static int GetCriticalMatrixSize();

private:
    QorGeodane() = default;
};
