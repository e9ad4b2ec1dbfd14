/*
 * Captures the OpenGL state on construction and puts it back on destruction, so a scope can change
 * it freely. Savers must end in reverse order of creation, with the same context current, because
 * both ends use OpenGL's own stacks.
 */
#include "qorcore/graphics/GLStateSaver.h"

#include "qorcore/graphics/OpenGL.h"

#include <GL/glew.h>

namespace {
const GLenum kFaces[2] = {GL_FRONT, GL_BACK};
const GLenum kParams[5] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS};
} // namespace

GLStateSaver::GLStateSaver()
{
    glPushAttrib(0xFFFFF);
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    m_matrixMode = mode;
    // Pushing acts on the stack the matrix mode selects, so the caller's mode is read beforehand
    // and set again afterwards.
    for (GLenum stack : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(stack);
        glPushMatrix();
    }
    glMatrixMode(GLenum(m_matrixMode));
    OpenGL::glGetFloatv(GL_LINE_WIDTH, &m_lineWidth);
    OpenGL::glGetFloatv(GL_CURRENT_COLOR, m_color);
    for (int f = 0; f < 2; ++f)
        for (int p = 0; p < 5; ++p)
            OpenGL::glGetMaterialfv(kFaces[f], kParams[p], m_material[f][p]);
}

GLStateSaver::~GLStateSaver()
{
    for (int f = 0; f < 2; ++f)
        for (int p = 0; p < 5; ++p)
            OpenGL::glMaterialfv(kFaces[f], kParams[p], m_material[f][p]);
    OpenGL::glColor4fv(m_color);
    glLineWidth(m_lineWidth);
    for (GLenum stack : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(stack);
        glPopMatrix();
    }
    glMatrixMode(GLenum(m_matrixMode));
    glPopAttrib();
}
