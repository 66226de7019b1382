// A lesson-like PDF for the benchmarks: every page has a title, a picture of coloured shapes and a few
// lines of text, as a page of course material has.
#pragma once

#include <QSizeF>
#include <QString>

namespace bench {

bool writeLessonPdf(const QString &path, int pages, const QSizeF &pageInPoints);

} // namespace bench
