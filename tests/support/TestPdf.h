// PDF files made in the test: pages of given sizes in points, each with a black square in its
// top-left corner, and damaged copies.
#pragma once

#include <QSizeF>
#include <QString>
#include <QVector>

namespace pelto::test {

bool writeTestPdf(const QString &path, const QVector<QSizeF> &pagesInPoints);
// The first bytes of a file, as a download cut short leaves it.
bool writeTruncatedCopy(const QString &source, const QString &path, double fraction);

} // namespace pelto::test
