// Draws the praise show's and award decorations' pictures (see PraisePictures.cpp).
#pragma once

class QDir;

// images: resources/images; program: the pictures installed beside the program under "resources".
bool drawPraisePictures(const QDir &images, const QDir &program);
