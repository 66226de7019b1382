// What the class's maker knows of a class before it opens.
#pragma once

#include <QtGlobal>

struct ClassArrival
{
    // The join's estimate of the server's clock: server minus local, ms.
    qint64 serverOffsetMs = 0;
    // The page the maker kept for this class and its first material (a teacher re-entering); 0 none.
    int keptPage = 0;
};
