#include "whiteboard/WidgetColorPallet.h"

#include "core/ActionLog.h"
#include "widgets/ColorButton.h"

#include "ui_WidgetColorPallet.h"

#include <QDebug>
#include <QGridLayout>
#include <QtMath>

#include <array>

namespace {

using Palette = std::array<ColorPalletEntry, WidgetColorPallet::kColorCount>;

constexpr Palette kFirstPalette {{
    {0xfff54330, "red.png", "btnRed.png", "btnRed_t.png"},
    {0xffbe4614, "brown.png", "btnBrown.png", "btnBrown_t.png"},
    {0xffff7812, "orange.png", "btnOrange.png", "btnOrange_t.png"},
    {0xffffde16, "yellow.png", "btnYellow.png", "btnYellow_t.png"},
    {0xffbe6ee6, "purple.png", "btnPurple.png", "btnPurple_t.png"},
    {0xff1e65f2, "blue.png", "btnBlue.png", "btnBlue_t.png"},
    {0xff1edab4, "cyan.png", "btnCyan.png", "btnCyan_t.png"},
    {0xff67c2f0, "lime.png", "btnLime.png", "btnLime_t.png"},
    {0xfffa8cbe, "pink.png", "btnPink.png", "btnPink_t.png"},
    {0xff000000, "black.png", "btnBlack.png", "btnBlack_t.png"},
    {0xff777777, "gray.png", "btnGray.png", "btnGray_t.png"},
    {0xffffffff, "white.png", "btnWhite.png", "btnWhite_t.png"},
}};

// Students only: the teacher column repeats the student picture.
constexpr Palette kSecondPalette {{
    {0xfff0b767, "color1.png", "btn1.png", "btn1.png"},
    {0xfffb5607, "color2.png", "btn2.png", "btn2.png"},
    {0xffff006e, "color3.png", "btn3.png", "btn3.png"},
    {0xff8338ec, "color4.png", "btn4.png", "btn4.png"},
    {0xff00afb9, "color5.png", "btn5.png", "btn5.png"},
    {0xff67f0d9, "color6.png", "btn6.png", "btn6.png"},
    {0xff67e81f, "color7.png", "btn7.png", "btn7.png"},
    {0xff0081a7, "color8.png", "btn8.png", "btn8.png"},
    {0xfffed9b7, "color9.png", "btn9.png", "btn9.png"},
    {0xffd967f0, "color10.png", "btn10.png", "btn10.png"},
    {0xfff067c2, "color11.png", "btn11.png", "btn11.png"},
    {0xfff0677e, "color12.png", "btn12.png", "btn12.png"},
}};

const Palette &paletteOf(int paletteType)
{
    return paletteType == 2 ? kSecondPalette : kFirstPalette;
}

QString swatchSheet(const ColorPalletEntry &entry, bool selected)
{
    return QStringLiteral("border-image: url(:/image/class/colors/") + QLatin1String(entry.swatch)
        + (selected ? QStringLiteral(") 0 0 0 80 repeat") : QStringLiteral(") 0 0 0 0 repeat"));
}

} // namespace

WidgetColorPallet::WidgetColorPallet(QWidget *parent)
    : IWidget(parent)
    , ui(std::make_unique<Ui::WidgetColorPallet>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &WidgetColorPallet::on_pushButtonClose_clicked);
    buildColorButtons();
}

WidgetColorPallet::~WidgetColorPallet() = default;

const ColorPalletEntry &WidgetColorPallet::entry(int paletteType, int index)
{
    return paletteOf(paletteType).at(size_t(qBound(0, index, kColorCount - 1)));
}

QString WidgetColorPallet::colorText(const QColor &color)
{
    const auto pair = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char(' ')); };
    return QStringLiteral("%1%2%3%4")
        .arg(pair(color.alpha()), pair(color.red()), pair(color.green()), pair(color.blue()));
}

QColor WidgetColorPallet::colorFromNumber(double colorNumber)
{
    // Senders write the 32 bits signed or unsigned; anything else is not a colour.
    if (!qIsFinite(colorNumber) || colorNumber < -2147483648.0 || colorNumber > 4294967295.0) {
        qWarning("colour number out of range, read as 0");
        colorNumber = 0;
    }
    quint32 value = quint32(qint64(colorNumber));
    if (value == 0)
        value = 0xFFFF0000u;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24));
}

void WidgetColorPallet::buildColorButtons()
{
    const Palette &palette = paletteOf(m_paletteType);
    for (int k = 0; k < kColorCount; ++k) {
        const ColorPalletEntry &item = palette.at(size_t(k));
        auto *button = new ColorButton(k, swatchSheet(item, k == 0), QColor::fromRgba(item.color));
        button->setObjectName(QStringLiteral("btnColor_%1").arg(k));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (k == 0)
            button->setSelected(true);
        ui->gridLayout->addWidget(button, k / 4, k % 4);
        connect(button, &QPushButton::clicked, this, &WidgetColorPallet::onSelecteColor);
        m_colorButtons.append(button);
    }
}

void WidgetColorPallet::changePalletType(int type)
{
    qInfo("Change current palette current type: %d, changed type:%d", m_paletteType, type);
    if (type != 2)
        return;
    m_paletteType = 2;
    // Taken out of the grid and deleted, so the old palette does not stay behind the new one.
    for (ColorButton *button : qAsConst(m_colorButtons)) {
        ui->gridLayout->removeWidget(button);
        delete button;
    }
    m_colorButtons.clear();
    buildColorButtons();
}

void WidgetColorPallet::setDefaultColor(double colorNumber)
{
    const QColor color = colorFromNumber(colorNumber);
    const QString text = colorText(color);
    const Palette &palette = paletteOf(m_paletteType);
    int index = 0;
    for (int k = 0; k < kColorCount; ++k) {
        if (palette.at(size_t(k)).color == color.rgba()) {
            index = k;
            break;
        }
    }
    qInfo().noquote() << QStringLiteral("set_default_color, value:%1, color index:%2").arg(text).arg(index);
    setSelectedIndex(index);
}

void WidgetColorPallet::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_colorButtons.size()) {
        qWarning("setSelectedIndex, index out of range:%d", index);
        return;
    }
    const Palette &palette = paletteOf(m_paletteType);
    for (ColorButton *button : qAsConst(m_colorButtons)) {
        button->setStyleSheet(swatchSheet(palette.at(size_t(button->index())), false));
        button->setSelected(false);
    }
    ColorButton *chosen = m_colorButtons.at(index);
    chosen->setStyleSheet(swatchSheet(palette.at(size_t(index)), true));
    chosen->setSelected(true);
    emit getColor(chosen->color());
    emit signal_getColorIndex(index);
}

void WidgetColorPallet::on_pushButtonClose_clicked()
{
    close();
}

void WidgetColorPallet::onSelecteColor()
{
    auto *button = qobject_cast<ColorButton *>(sender());
    if (!button)
        return;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_select_color"), QStringLiteral("{value:%1}").arg(colorText(button->color())));
    setSelectedIndex(button->index());
    hide();
}

void WidgetColorPallet::mouseIn()
{
    qDebug("mouseIn");
    setCursor(Qt::ArrowCursor);
}

void WidgetColorPallet::mouseOut()
{
    qDebug("mouseOut");
    hide();
}

void WidgetColorPallet::showEvent(QShowEvent *event)
{
    IWidget::showEvent(event);
    qInfo("signalColorPalletShowed");
    emit signal_ColorPalletShowed();
}

void WidgetColorPallet::hideEvent(QHideEvent *event)
{
    IWidget::hideEvent(event);
    qInfo("signalColorPalletHidden");
    emit signal_ColorPalletHidden();
}
