// Which board a class's lesson material lives on; the drawing tool bars drive that board.
#pragma once

#include <QMetaType>

enum CourseMaterialType
{
    COURSE_MATERIAL_PDF = 0, // PDF pages on the whiteboard
    COURSE_MATERIAL_ANIMATION = 1, // H5 courseware
};

Q_DECLARE_METATYPE(CourseMaterialType)
