/*
 * Gives the joint guess type its runtime class support for dynamic creation.
 */
#include "brontal/JointHypothesis.h"

IMPLEMENT_DYNCREATE(JointHypothesis, CObject)
