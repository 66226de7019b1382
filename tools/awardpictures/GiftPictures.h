#pragma once

#include <QDir>

// The gift bar's button pictures (from the large award pictures in program) and the gifts of the
// gift folder beside the program.
bool drawGiftPictures(const QDir &images, const QDir &program);
