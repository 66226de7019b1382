#include "login/PlaceholderLook.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>

namespace {

class PlaceholderFollower : public QObject
{
public:
    explicit PlaceholderFollower(QLineEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A style sheet sets the whole palette again at every polish, the placeholder with it.
        if (watched == m_edit
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
                || event->type() == QEvent::Polish))
            apply();
        return false;
    }

private:
    void apply()
    {
        QPalette palette = m_edit->palette();
        bool changed = false;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QColor lighter = palette.color(group, QPalette::Text);
            lighter.setAlpha(lighter.alpha() / 2);
            if (palette.color(group, QPalette::PlaceholderText) != lighter) {
                palette.setColor(group, QPalette::PlaceholderText, lighter);
                changed = true;
            }
        }
        // Only a real change: setting the palette sends the PaletteChange this filter listens to.
        if (changed)
            m_edit->setPalette(palette);
    }

    QLineEdit *m_edit;
};

} // namespace

void keepPlaceholderLighter(QLineEdit *edit)
{
    if (edit)
        new PlaceholderFollower(edit);
}
