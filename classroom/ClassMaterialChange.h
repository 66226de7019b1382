// Changes the material a running class shows between the PDF board and the H5 courseware.
#pragma once

#include "net/ClassInfoEntity.h"

class ClassWidget;

class ClassMaterialChange
{
public:
    // type 0 PDF, 1 H5 courseware; the context's material type follows.
    static void switchTo(ClassWidget &window, int type, const ClassInfoEntity &classInfo);
};
