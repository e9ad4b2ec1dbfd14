#pragma once
// Saves the OpenGL state around a piece of drawing and puts it back when it goes out of scope: every attribute
// group, the three matrix stacks, the line width, the current colour and both faces' materials.

class GLStateSaver
{
public:
    GLStateSaver();
    virtual ~GLStateSaver();
    GLStateSaver(const GLStateSaver&) = default;
    GLStateSaver& operator=(const GLStateSaver&) = default;

private:
    int m_matrixMode = 0;
    float m_lineWidth = 1.0f;
    float m_color[4] = {};
    // Front face first, then back: ambient, diffuse, specular, emission, shininess (first slot).
    float m_material[2][5][4] = {};
};
