/*
 * Lays out the course tips above an editor for the teacher's own tips, and turns focus changes and
 * button clicks into signals. A record comes in through setCustomTips; the text goes out with
 * signal_saveCustomTips when the editor loses focus and with signal_sendCustomTips when Save is
 * clicked. The editor's textChanged signal drives the Save button even when the code itself
 * changes the text, so a method that wants another state for Save must set it after the text.
 */
#include "classroom/TeacherNewCourseTips.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

TeacherNewCourseTips::TeacherNewCourseTips(QWidget *parent)
    : QWidget(parent)
{
    // The form comes first, since the lines below use the widgets it makes. It does not call
    // connectSlotsByName, so the connects below are what links the slots; adding that call would
    // run them twice, as the object names match the slot names.
    buildForm();
    QPalette pal = palette();
    // Set for each colour group, so the panel stays white when its window is inactive or the panel
    // is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, Qt::white);
    setPalette(pal);
    m_btnSave->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_addTipsEdit->installEventFilter(this);

    connect(m_btnSave, &QPushButton::clicked, this, &TeacherNewCourseTips::on_btnSave_clicked);
    connect(m_btnClear, &QPushButton::clicked, this, &TeacherNewCourseTips::on_btnClear_clicked);
    connect(m_addTipsEdit, &QTextEdit::textChanged, this, &TeacherNewCourseTips::on_addTipsEdit_textChanged);
}

TeacherNewCourseTips::~TeacherNewCourseTips() = default;

void TeacherNewCourseTips::buildForm()
{
    setObjectName(QStringLiteral("TeacherNewCourseTips"));
    resize(752, 202);
    setMinimumHeight(200);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    outer->addWidget(m_scrollArea);

    // Made without a parent: setWidget at the end hands the page to the scroll area, which then
    // owns it and fits it to the viewport.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    page->resize(762, 202);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(0);

    m_labTips = new QLabel(QLatin1String(kNoCourseTips), page);
    m_labTips->setObjectName(QStringLiteral("labTips"));
    // 746 and the column's side margins of 8 and 8 make up the page's width of 762.
    m_labTips->setMinimumSize(746, 40);
    m_labTips->setWordWrap(true);
    // The tips are the material's text, never markup.
    m_labTips->setTextFormat(Qt::PlainText);
    column->addWidget(m_labTips);
    column->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *line = new QFrame(page);
    line->setObjectName(QStringLiteral("frame"));
    line->setMaximumHeight(3);
    line->setFrameShape(QFrame::NoFrame);
    column->addWidget(line);

    m_addTipsEdit = new QTextEdit(page);
    m_addTipsEdit->setObjectName(QStringLiteral("addTipsEdit"));
    m_addTipsEdit->setMaximumHeight(64);
    m_addTipsEdit->setFrameShape(QFrame::NoFrame);
    m_addTipsEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_addTipsEdit->setAcceptRichText(false);
    m_addTipsEdit->setOverwriteMode(true);
    m_addTipsEdit->setPlaceholderText(tr("Click to add tips"));
    column->addWidget(m_addTipsEdit);
    column->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    const auto makeButton = [page, row](const char *name, const QString &text, const QString &toolTip) {
        auto *button = new QPushButton(text, page);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        button->setMinimumSize(90, 35);
        button->setToolTip(toolTip);
        row->addWidget(button);
        return button;
    };
    m_btnSave = makeButton("btnSave", tr("Save"), tr("Save this tips record"));
    m_btnClear = makeButton("btnClear", tr("delete"), tr("Delete this tips record"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);
    // Takes the spare height, so the rows above stay together at the top.
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_scrollArea->setWidget(page);
}

// An empty list leaves the label blank; the kNoCourseTips text is not put back here, so a caller
// that wants it passes it to setTipsText.
void TeacherNewCourseTips::setTips(const QStringList &tips)
{
    m_labTips->setText(tips.join(QLatin1Char('\n')));
}

void TeacherNewCourseTips::setTipsText(const QString &text)
{
    m_labTips->setText(text);
}

QString TeacherNewCourseTips::tipsText() const
{
    return m_labTips->text();
}

// Each text gets its own line break, the last one too: "a" and "b" are shown as "a\nb\n".
void TeacherNewCourseTips::setCustomTips(const CustomTipsEntry &entry)
{
    m_custom = entry;
    QString content;
    for (const QString &text : entry.texts)
        content += text + QLatin1Char('\n');
    // A teacher's text is shown as typed, never read as markup.
    m_addTipsEdit->setPlainText(content);
    // Must follow setPlainText: its textChanged signal has just turned Save on for any text, which
    // would be wrong for a record already sent.
    m_btnSave->setEnabled(!entry.sent);
    m_btnClear->setEnabled(entry.sent);
}

// Save needs no line here: emptying the editor raises textChanged, and that slot turns it off.
void TeacherNewCourseTips::clearCustomTips()
{
    m_custom = CustomTipsEntry();
    m_addTipsEdit->clear();
    m_btnClear->setEnabled(false);
}

bool TeacherNewCourseTips::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a button that takes the focus ends the editing first, so signal_saveCustomTips
    // goes out before that button's own signal.
    if (watched == m_addTipsEdit && event->type() == QEvent::FocusOut) {
        const QString content = m_addTipsEdit->toPlainText();
        if (!content.isEmpty())
            emit signal_saveCustomTips(content);
    }
    // The event is passed on, not swallowed, because the editor needs its own FocusOut handling
    // too.
    return QWidget::eventFilter(watched, event);
}

void TeacherNewCourseTips::on_btnSave_clicked()
{
    emit signal_sendCustomTips(m_addTipsEdit->toPlainText());
    if (!m_btnClear->isEnabled())
        m_btnClear->setEnabled(true);
    // Set after the signal, so the buttons end in the sent state whatever a directly connected
    // receiver did to them. The next edit turns Save on again.
    m_btnSave->setEnabled(false);
}

void TeacherNewCourseTips::on_btnClear_clicked()
{
    emit signal_deleteCustomTips();
    m_addTipsEdit->clear();
    m_btnClear->setEnabled(false);
}

// Follows the text alone and leaves the delete button as it is, so a sent record that is being
// edited can still be deleted.
void TeacherNewCourseTips::on_addTipsEdit_textChanged()
{
    const bool hasText = !m_addTipsEdit->toPlainText().isEmpty();
    if (m_btnSave->isEnabled() != hasText)
        m_btnSave->setEnabled(hasText);
}
