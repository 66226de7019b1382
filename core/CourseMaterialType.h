// Which board a class's lesson material lives on; the drawing tool bars drive that board.
#pragma once

#include <QMetaType>

// A fixed underlying type: the value comes from class information and may be one this build does not
// know, which must stay a plain number, not undefined behaviour.
enum CourseMaterialType : int
{
    COURSE_MATERIAL_PDF = 0, // PDF pages on the whiteboard
    COURSE_MATERIAL_ANIMATION = 1, // H5 courseware
};

Q_DECLARE_METATYPE(CourseMaterialType)
