// The colour palette of the class window: twelve swatches of one of two palettes; the choice goes
// to the boards and to the tool bar's colour button.
#pragma once

#include "widgets/IWidget.h"

#include <QColor>
#include <QList>
#include <QRgb>

#include <memory>

class ColorButton;

namespace Ui {
class WidgetColorPallet;
}

// One palette entry: the colour, its swatch under colors/ and the tool bar button pictures under
// colorSign/ (the second palette has no teacher picture).
struct ColorPalletEntry
{
    QRgb color;
    const char *swatch;
    const char *studentButton;
    const char *teacherButton;
};

class WidgetColorPallet : public IWidget
{
    Q_OBJECT
public:
    static constexpr int kColorCount = 12;

    explicit WidgetColorPallet(QWidget *parent = nullptr);
    ~WidgetColorPallet() override;

    // Type 2 is the second palette; any other type is the first. index is 0..11.
    static const ColorPalletEntry &entry(int paletteType, int index);
    // Alpha, red, green and blue as blank-padded hex pairs: the text the action log carries.
    static QString colorText(const QColor &color);
    // A colour number of the roster or a message: red in the low byte, then green, blue, alpha;
    // 0 is opaque blue.
    static QColor colorFromNumber(double colorNumber);

    void buildColorButtons();
    void changePalletType(int type);
    void setDefaultColor(double colorNumber);
    void setSelectedIndex(int index);

    int paletteType() const { return m_paletteType; }
    QList<ColorButton *> colorButtons() const { return m_colorButtons; }

signals:
    void getColor(QColor color);
    void signal_getColorIndex(int index);
    void signal_ColorPalletShowed();
    void signal_ColorPalletHidden();

public slots:
    void on_pushButtonClose_clicked();
    void onSelecteColor();
    void mouseIn() override;
    void mouseOut() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::WidgetColorPallet> ui;
    QList<ColorButton *> m_colorButtons;
    int m_paletteType = 1;
};
