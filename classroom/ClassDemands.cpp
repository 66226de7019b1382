/*
 * Runs the teacher's view of the students' demands and the tips of the page on show. takeDemandsOf
 * fills one of two demand sets, addressed as 1 or 2 and stored at index 0 or 1; closing a new
 * demand's note posts the read receipt, brings the button back and shows a thanks picture until
 * its timer fires. Tips live in four maps, course and own for PDF and animated material, which
 * initTeacherTips fills and showTeacherTips reads for the session's current page. For the tips,
 * makeTipsSplitter has to run first, then setMaterialViews, then createTipsPanel; completeDownload
 * fills and reveals the panel afterwards.
 */
#include "classroom/ClassDemands.h"

#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassSession.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/studentclassperference.h"
#include "core/BuiltinSettings.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const char kSplitterSheet[] = "QSplitter::handle{background-color: rgb(203,203,203);}";
const char kDemandButtonSheet[]
    = "QPushButton{border-image: url(:/image/class/left_arrow.png);background-color: rgba(70,68,68,80%);"
      "border-top-left-radius:5px;border-bottom-left-radius:5px}";

} // namespace

// Sets up the two thanks timers, follows the session's page changes and builds the buttons and
// popups for both sets at once, so demandButton and preferencePopup have a widget to return from
// here on. Notes, thanks labels, splitter and tips panel stay null until their own methods make
// them.
ClassDemands::ClassDemands(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    // One shot per closed note: nothing keeps ticking for the window's life.
    for (int which : {1, 2}) {
        // The set number is captured by value, so one handler serves both timers: the timer of set
        // 2 ends in thanksTimeout(2), which clears m_thanks[1].
        QTimer *timer = thanksTimer(which);
        timer->setSingleShot(true);
        timer->setInterval(kThanksMs);
        connect(timer, &QTimer::timeout, this, [this, which] { thanksTimeout(which); });
    }
    // Page changes reach the tips through this connection alone; the methods that store or delete
    // own tips do not redraw the panel themselves.
    connect(&session, &ClassSession::currentPageChanged, this, &ClassDemands::turnPage);
    createWidgets();
}

// Creates the empty splitter inside the whiteboard area. It has to exist before createTipsPanel,
// which otherwise logs an error and returns without making a panel.
void ClassDemands::makeTipsSplitter()
{
    m_splitter = new QSplitter(Qt::Vertical, m_widgets.whiteboardArea);
    m_splitter->setObjectName(QStringLiteral("splitterWhiteboard"));
    m_splitter->setStyleSheet(QLatin1String(kSplitterSheet));
    m_splitter->setOpaqueResize(true);
    m_splitter->setHandleWidth(3);
    // Without this the user could drag the handle until the material or the tips shrink to
    // nothing.
    m_splitter->setChildrenCollapsible(false);
}

// Only remembers the two views; createTipsPanel puts them into the splitter. Both are held as
// QPointer, so a view destroyed in between reads as null there and is skipped.
void ClassDemands::setMaterialViews(QWidget *board, QWidget *coursewareView)
{
    m_board = board;
    m_coursewareView = coursewareView;
}

// Makes a hidden button and a hidden preference popup for each set. They are children of the
// window outside any layout of it, so their place comes from layout(), which has to run again
// whenever the tiles move.
void ClassDemands::createWidgets()
{
    static const char *const kButtonNames[] = {"btnStudentOneDemands", "btnStudentTwoDemands"};
    static const char *const kPopupNames[] = {"widgetStudentOnePerference", "widgetStudentTwoPerference"};
    for (int which : {1, 2}) {
        auto *button = new QPushButton(m_widgets.window);
        button->setObjectName(QLatin1String(kButtonNames[which - 1]));
        button->setText(QString());
        button->setStyleSheet(QLatin1String(kDemandButtonSheet));
        button->hide();
        // The loop variable is gone by the time of a click, hence the capture by value.
        connect(button, &QPushButton::clicked, this, [this, which] { openPreference(which); });
        m_buttons[which - 1] = button;

        auto *popup = new studentclassperference(m_widgets.window);
        popup->setObjectName(QLatin1String(kPopupNames[which - 1]));
        popup->hide();
        connect(popup, &studentclassperference::signal_CloseStuOnePerference, this,
            [this, which] { preferenceClosed(which); });
        m_preferences[which - 1] = popup;
    }
}

// Chooses between three states for a set: no proposals hides the button, a new demand shows a note
// and keeps the button away until noteClosed, and a demand already read shows the button directly.
// The index is the student's position in the class information's student list.
void ClassDemands::takeDemandsOf(const ClassUserInfo &student, int index, int which)
{
    const bool one = which == 1;
    QPushButton *button = demandButton(which);
    // A reference to the slot in m_notes, not a copy of the pointer: the new note assigned below
    // is what layout(), demandNote() and noteClosed() then find.
    StudentNewDemandsWidget *&note = m_notes[which - 1];
    if (student.proposals.isEmpty()) {
        button->hide();
        return;
    }
    if (student.demand_is_new) {
        // A column built again replaces the note of the earlier one.
        delete note;
        note = new StudentNewDemandsWidget(m_widgets.window);
        note->setObjectName(
            one ? QStringLiteral("widgetStudentOneDemands") : QStringLiteral("widgetStudentTwoDemands"));
        connect(
            note, &StudentNewDemandsWidget::signal_NewDemandWidgetClosed, this, [this, which] { noteClosed(which); });
        note->setDemands(student.proposals);
        // Kept for the time the note is closed: noteClosed and demandPosted look the student up
        // again by this position. It starts at -1, which both treat as no student.
        m_studentIndex[which - 1] = index;
        button->hide();
        // Made again in a window already on screen, a new child stays hidden unless told; it shows when no
        // other announcement covers the page.
        layout();
        // Keeps the note off the screen until its turn comes; layout() has already given it its
        // place beside the tile.
        note->hide();
        if (m_widgets.turns != nullptr)
            m_widgets.turns->request(note, [note = QPointer<StudentNewDemandsWidget>(note)] {
                // The turn may come after the note was closed or replaced. The QPointer is null by
                // then, and nothing is shown.
                if (note) {
                    note->show();
                    note->raise();
                }
            });
        else
            note->show();
    } else {
        button->show();
    }
    // Filled for a new demand as well, so that the button which noteClosed brings back opens a
    // popup with the right content.
    preferencePopup(which)->setPreferences(student.proposals);
}

// Replaces a thanks picture still on screen, so a set has at most one. The label sits 5 pixels
// left of the button: with the button at x 868 and a picture 120 wide it lands at 868 - 5 - 120 =
// 743. It stays until thanksTimeout; the caller starts the timer.
void ClassDemands::showThanks(int which)
{
    QPushButton *button = demandButton(which);
    // Taken by reference so that the deleted label's pointer is overwritten in m_thanks itself;
    // deleting null on the first call does nothing.
    QLabel *&label = m_thanks[which - 1];
    const QPixmap picture(QStringLiteral(":/image/teacherdemand/thanks.png"));
    delete label;
    label = new QLabel(m_widgets.window);
    label->setObjectName(which == 1 ? QStringLiteral("labelThanksOne") : QStringLiteral("labelThanksTwo"));
    label->setPixmap(picture);
    label->resize(picture.size());
    label->move(button->x() - 5 - picture.width(), button->y());
    label->show();
}

// Popup and button trade places: the button is hidden while the popup is open, and
// preferenceClosed shows it again.
void ClassDemands::openPreference(int which)
{
    preferencePopup(which)->setVisible(true);
    demandButton(which)->setVisible(false);
}

void ClassDemands::preferenceClosed(int which)
{
    demandButton(which)->setVisible(true);
}

// Ends a new demand: removes the note, posts the read receipt for the remembered student, then
// shows button and thanks. The thanks do not wait for the server, whose answer goes to
// demandPosted and is only logged.
void ClassDemands::noteClosed(int which)
{
    StudentNewDemandsWidget *&note = m_notes[which - 1];
    if (note != nullptr) {
        note->close();
        // Later: the note's own button click is still on the stack.
        note->deleteLater();
        // Clears the slot while the note still waits for its deletion, so that neither layout()
        // nor the next takeDemandsOf touches it.
        note = nullptr;
    }
    const int index = demandStudentIndex(which);
    const ClassInfoEntity &info = m_session.classInfo();
    // The student list may have changed since the index was stored, and -1 means none was stored.
    // Out of range, the receipt is skipped and the rest still runs.
    if (index >= 0 && index < info.students.size()) {
        const ClassUserInfo &student = info.students.at(index);
        EntityNetworkReplyHolder *reply
            = m_session.studentApis()->readDemandOfStu(this, student.sid, student.demand_id, m_session.classId());
        // No request, no handlers; the button and the thanks below appear all the same.
        if (reply != nullptr) {
            connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
                [this, which] { demandPosted(which, true, nullptr); });
            connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
                [this, which](const BaseEntity &failure) { demandPosted(which, false, &failure); });
        }
    }
    demandButton(which)->setVisible(true);
    showThanks(which);
    // Starting a timer that already runs begins its interval anew, so a second note closed within
    // 1500 ms gives the new picture its full time.
    thanksTimer(which)->start();
}

// Takes the picture away and nulls the slot, which layout() tests before moving the label. Does
// nothing when there is no picture.
void ClassDemands::thanksTimeout(int which)
{
    QLabel *&label = m_thanks[which - 1];
    if (label == nullptr)
        return;
    label->close();
    delete label;
    label = nullptr;
}

// Logs the outcome of the read receipt and changes no state. The student is looked up again by
// index; when that is out of range the line is written with an empty record.
void ClassDemands::demandPosted(int which, bool ok, const BaseEntity *failure)
{
    const int index = demandStudentIndex(which);
    ClassUserInfo student;
    if (index >= 0 && index < m_session.classInfo().students.size())
        student = m_session.classInfo().students.at(index);
    const QString set = which == 1 ? QStringLiteral("one") : QStringLiteral("two");
    if (ok) {
        qInfo().noquote() << QStringLiteral("Post %1 student demand statu success. sid: %2, demand_id: %3")
                                 .arg(set, student.sid)
                                 .arg(student.demand_id);
    } else {
        qWarning().noquote() << QStringLiteral("Post %1 student demand statu failed. sid: %2, demand_id: %3")
                                    .arg(set, student.sid)
                                    .arg(student.demand_id)
                             << (failure != nullptr ? failure->errorCode : 0);
    }
}

// Places both sets beside their students' tiles, in window coordinates. For a student tile at x
// 900 with no shift, the button covers 868 to 900, the popup 300 to 900 and the note 195 to 900,
// so all three end at the tile's left edge. Null tiles and the teacher's tile are skipped without
// being counted.
void ClassDemands::layout()
{
    WidgetVideoItemList *tiles = m_widgets.tiles;
    if (tiles == nullptr)
        return;
    int counter = 0;
    for (int i = 0; i < tiles->count(); ++i) {
        WidgetVideoItem *tile = tiles->at(i);
        if (tile == nullptr || tile->getUserInfo().type == UserList::kTeacherType)
            continue;
        // mapTo needs the window to be an ancestor of the tile; the result fits the demand widgets
        // because they are direct children of that window.
        const QPoint at = tile->mapTo(m_widgets.window, QPoint(0, 0));
        // Students alternate between the sets in tile order: the first takes set 1, the second set
        // 2. The counter moves only for student tiles, so the teacher's position in the list does
        // not matter.
        const int which = counter % 2 == 0 ? 1 : 2;
        // With exactly two tiles in the list, the button and popup of set 1 move 6 pixels to the
        // right; otherwise there is no shift.
        const int e = which == 1 && tiles->count() == 2 ? 6 : 0;
        QPushButton *button = demandButton(which);
        button->setGeometry(at.x() + e - 32, at.y(), 32, 66);
        preferencePopup(which)->setGeometry(at.x() + e - 600, at.y(), 600, 192);
        if (StudentNewDemandsWidget *note = demandNote(which))
            note->setGeometry(at.x() - 705, at.y(), 705, 160);
        // Comes after the button's setGeometry because it reads the button's new position.
        if (QLabel *label = thanksLabel(which))
            label->move(button->x() - label->width() - 5, button->y());
        ++counter;
    }
}

// ---- Tips ---------------------------------------------------------------------------------------

QMap<int, CustomTipsEntry> &ClassDemands::customTips()
{
    // Hands out the live map, not a copy: storeCustomTips and deleteTips change the stored tips
    // through it.
    return m_session.showsCourseware() ? m_h5CustomTips : m_pdfCustomTips;
}

// Fills the panel for the current page. Type 1 reads the animated material's course tips and type
// 0 the PDF's; with another type, or without a panel, nothing changes.
void ClassDemands::showTeacherTips()
{
    TeacherNewCourseTips *panel = m_tipsPanel;
    const int type = m_session.materialType();
    if (panel == nullptr || (type != 0 && type != 1))
        return;
    const int page = m_session.currentPage();
    const QMap<QString, QStringList> &course = type == 1 ? m_h5CourseTips : m_pdfCourseTips;
    // Course tips are keyed by the page number as text and own tips by the number itself: page 7
    // is looked up as "7" here and as 7 below.
    const QString key = QString::number(page);
    if (course.contains(key))
        panel->setTips(course.value(key));
    else
        panel->setTipsText(QLatin1String(TeacherNewCourseTips::kNoCourseTips));
    // Own tips have to be cleared when the page has none, or those of the page before would stay
    // on the panel.
    const QMap<int, CustomTipsEntry> &own = customTips();
    if (own.contains(page))
        panel->setCustomTips(own.value(page));
    else
        panel->clearCustomTips();
}

void ClassDemands::turnPage()
{
    if (m_tipsShown)
        showTeacherTips();
}

void ClassDemands::toggleTips()
{
    m_tipsShown = !m_tipsShown;
    if (m_tipsPanel != nullptr)
        m_tipsPanel->setVisible(m_tipsShown);
}

// m_tipsShown keeps its value, so page turns go on filling the hidden panel if the tips were shown
// before. completeDownload is the way back.
void ClassDemands::withdrawTips()
{
    if (m_tipsPanel != nullptr)
        m_tipsPanel->hide();
    m_widgets.tipsButton->setEnabled(false);
}

// Fills the panel before it is revealed 300 ms later, so it comes up with the current page's tips.
// The timer is bound to this object and does not fire once the object is gone.
void ClassDemands::completeDownload()
{
    if (m_tipsPanel == nullptr) {
        qCritical() << "Teacher tips wigdet is null.";
        return;
    }
    showTeacherTips();
    m_widgets.tipsButton->setEnabled(true);
    QTimer::singleShot(kRevealTipsMs, this, [this] { resetTipsWidget(); });
}

// Shows the tips whatever toggleTips had set before; the flag and the panel's visibility are set
// together.
void ClassDemands::resetTipsWidget()
{
    m_tipsShown = true;
    if (m_tipsPanel != nullptr)
        m_tipsPanel->setVisible(true);
}

QString ClassDemands::tipContext() const
{
    return QStringLiteral("mid:%1, page:%2, material type:%3")
        .arg(m_session.classInfo().material.mid)
        .arg(m_session.currentPage())
        .arg(m_session.materialType());
}

// Adds the text to the current page's entry of the material in use; operator[] creates an empty
// entry on the first tip of a page.
void ClassDemands::storeCustomTips(const QString &content, bool sent)
{
    CustomTipsEntry &entry = customTips()[m_session.currentPage()];
    entry.sent = sent;
    entry.texts << content;
}

// Keeps the tip in memory only, marked as not sent; no request goes out, unlike in sendTip.
void ClassDemands::saveTip(const QString &content)
{
    qInfo().noquote() << QStringLiteral("Send teacher custom tips %1, data:%2").arg(tipContext(), content);
    storeCustomTips(content, false);
}

void ClassDemands::sendTip(const QString &content)
{
    qInfo().noquote() << QStringLiteral("Send and save teacher custom tips %1, data:%2").arg(tipContext(), content);
    storeCustomTips(content, true);
    saveCustomTips(content);
}

// Posts one text for the current page; an empty text is how deleteTips clears the server's copy.
// Without a reply object there is nothing to connect, and tipSent is not called.
void ClassDemands::saveCustomTips(const QString &content)
{
    m_tipReply = m_session.studentApis()->saveSelfTip(
        this, m_session.classInfo().material.mid, m_session.currentPage(), content, m_session.materialType());
    if (m_tipReply) {
        connect(
            m_tipReply.data(), &EntityNetworkReplyHolder::signal_onSuccess, this, [this] { tipSent(true, nullptr); });
        connect(m_tipReply.data(), &EntityNetworkReplyHolder::signal_onFailure, this,
            [this](const BaseEntity &failure) { tipSent(false, &failure); });
    }
}

// Removes the current page's own tips from memory. The sent flag has to be read before the entry
// goes, since it decides whether the server needs clearing; a page without an entry causes no
// request.
void ClassDemands::deleteTips()
{
    QMap<int, CustomTipsEntry> &own = customTips();
    const int page = m_session.currentPage();
    // The server's copy is cleared by saving an empty tip.
    if (own.contains(page) && own.value(page).sent)
        saveCustomTips(QString());
    own.remove(page);
}

// Only logs the answer: a failure neither removes the stored tip nor sends it again.
void ClassDemands::tipSent(bool ok, const BaseEntity *failure)
{
    const QString mid = m_session.classInfo().material.mid;
    const int page = m_session.currentPage();
    const int type = m_session.materialType();
    if (ok) {
        qInfo().noquote() << QStringLiteral("Success send custom tips, mid:[%1], page:[%2], material type:[%3]")
                                 .arg(mid)
                                 .arg(page)
                                 .arg(type);
        return;
    }
    qWarning().noquote() << QStringLiteral("Failed send custom tips, mid:[%1], page:[%2], material type:[%3], "
                                           "errorCode:[%4], errorMsg:[%5]")
                                .arg(mid)
                                .arg(page)
                                .arg(type)
                                .arg(failure != nullptr ? failure->errorCode : 0)
                                .arg(failure != nullptr ? failure->errorMsg : QString());
}

// Empties all four maps first, so a second call leaves nothing of an earlier material behind.
void ClassDemands::initTeacherTips(const ClassMaterial &material)
{
    m_pdfCourseTips.clear();
    m_h5CourseTips.clear();
    m_pdfCustomTips.clear();
    m_h5CustomTips.clear();
    if (!material.tch_tips.isEmpty())
        makeTeacherTips(material.tch_tips, COURSE_MATERIAL_PDF, false);
    if (!material.tch_tips_animation.isEmpty())
        makeTeacherTips(material.tch_tips_animation, COURSE_MATERIAL_ANIMATION, false);
    if (!material.self_tips.isEmpty())
        makeTeacherTips(material.self_tips, COURSE_MATERIAL_PDF, true);
    if (!material.self_tips_animation.isEmpty())
        makeTeacherTips(material.self_tips_animation, COURSE_MATERIAL_ANIMATION, true);
}

// Sorts each page's texts into one of the four maps. A later record for the same page replaces the
// earlier one. An own record without texts is dropped, while a course record without texts is
// kept, so showTeacherTips finds the page and sets an empty list instead of the no-tips text.
void ClassDemands::makeTeacherTips(const QVector<TeacherTips> &tips, CourseMaterialType type, bool custom)
{
    const bool h5 = type == COURSE_MATERIAL_ANIMATION;
    for (const TeacherTips &entry : tips) {
        const QStringList texts(entry.tips.begin(), entry.tips.end());
        // Own tips from the class information are the server's copy: a clear must reach it.
        if (custom && !texts.isEmpty())
            (h5 ? m_h5CustomTips : m_pdfCustomTips).insert(entry.page_no, CustomTipsEntry {true, texts});
        else if (!custom)
            (h5 ? m_h5CourseTips : m_pdfCourseTips).insert(QString::number(entry.page_no), texts);
    }
}

QMap<QString, QStringList> ClassDemands::courseTips(CourseMaterialType type) const
{
    return type == COURSE_MATERIAL_ANIMATION ? m_h5CourseTips : m_pdfCourseTips;
}

// Returns a copy for the type asked for; unlike the overload without an argument, changes to it do
// not reach the stored tips.
QMap<int, CustomTipsEntry> ClassDemands::customTips(CourseMaterialType type) const
{
    return type == COURSE_MATERIAL_ANIMATION ? m_h5CustomTips : m_pdfCustomTips;
}

// Puts the material views and a new tips panel into the splitter, then the splitter into the
// material layout. The view in use is added first and the other inserted at position 0, so the
// order is the other view, the view in use, the panel.
void ClassDemands::createTipsPanel()
{
    if (m_splitter == nullptr) {
        qCritical() << "New horizontal splillter failed.";
        return;
    }
    const bool h5 = m_session.showsCourseware();
    QWidget *inUse = h5 ? m_coursewareView : m_board;
    QWidget *other = h5 ? m_board : m_coursewareView;
    if (inUse != nullptr)
        m_splitter->addWidget(inUse);
    if (other != nullptr)
        m_splitter->insertWidget(0, other);
    // Destroying the old panel also takes it out of the splitter and drops its connections, so a
    // repeated call leaves one panel.
    delete m_tipsPanel;
    m_tipsPanel = new TeacherNewCourseTips(m_widgets.window);
    // A widget hidden explicitly stays hidden when a splitter takes it; the panel appears only
    // through resetTipsWidget or toggleTips.
    m_tipsPanel->hide();
    connect(m_tipsPanel, &TeacherNewCourseTips::signal_sendCustomTips, this,
        [this](const QString &content) { sendTip(content); });
    connect(m_tipsPanel, &TeacherNewCourseTips::signal_saveCustomTips, this,
        [this](const QString &content) { saveTip(content); });
    connect(m_tipsPanel, &TeacherNewCourseTips::signal_deleteCustomTips, this, [this] { deleteTips(); });
    m_splitter->addWidget(m_tipsPanel);
    m_splitter->setStretchFactor(0, 8);
    m_splitter->setStretchFactor(1, 2);
    m_widgets.materialLayout->addWidget(m_splitter);
}
