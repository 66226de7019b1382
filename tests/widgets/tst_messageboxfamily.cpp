// The program's message boxes as a user meets them on a real display: one family whichever kind asks.
#include "core/Translatelanguage.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "widgets/MessageBoxGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Picks the call that opens the box in oneFamily, so that one list of expectations serves the
// different ways of asking.
enum class BoxKind
{
    Warning,
    Information,
    About,
    Question,
    Critical,
    Choice,
    Dressed, // made outside the gate, dressed by it
};

// Copies of what was on screen. The box is gone by the time the gate call returns, so nothing here
// may point into it.
struct SeenBox
{
    bool shown = false;
    QRect inside; // the box's own area
    QList<QRect> buttonAreas; // each button's, in the box
    QString title;
    Qt::WindowFlags flags;
    QStringList buttonsWithIcons;
    int buttons = 0;
    // Taken with the window frame, since it is compared with the title bar, while inside is the
    // box without the frame.
    int width = 0;
};

// Once the box is up: notes what the user sees of it and closes it with its first button.
void inspectNextBox(SeenBox &seen)
{
    // The box opens in a nested loop; the check waits for it there.
    auto *poll = new QTimer;
    // The timer has no parent and lives until it has seen a box, so seen must outlive it. It has
    // to be started before the call that opens the box, because that call does not return until
    // the box is closed.
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        // Gives null when no modal widget is up or when it is something other than a message box;
        // the timer then tries again 20 ms later.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // A plain delete would destroy the timer in the middle of its own signal.
        poll->deleteLater();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.flags = box->windowFlags();
        seen.buttons = box->buttons().size();
        seen.width = box->frameGeometry().width();
        seen.inside = box->rect();
        for (QAbstractButton *button : box->buttons()) {
            // Buttons sit in a button box inside the message box, so their own geometry is
            // relative to that. mapTo brings them into the coordinates of seen.inside.
            seen.buttonAreas << QRect(button->mapTo(box, QPoint(0, 0)), button->size());
            if (!button->icon().isNull())
                seen.buttonsWithIcons << button->text();
        }
        // Has to come last: the click ends the nested loop, and after that the box may no longer
        // be read.
        box->buttons().first()->click();
    });
    poll->start();
}

} // namespace

// Lets the enum be a test data column. It must stand outside the unnamed namespace and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(BoxKind)

class TestMessageBoxFamily : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFamily_data();
    void oneFamily();
    void buttonsFitWithTheSheet_data();
    void buttonsFitWithTheSheet();
};

void TestMessageBoxFamily::initTestCase()
{
    // Loaded once for the whole run; the title compared in oneFamily is looked up through the same
    // instance.
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // The fault shows only where the style puts stock icons on dialog buttons, as it does on this display.
    if (!QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons))
        qInfo("this style puts no icons on dialog buttons: the icon check proves less here");
}

void TestMessageBoxFamily::oneFamily_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("text");
    const QString longText = QStringLiteral("students will be unable to hear your voice when playing the video");
    const QList<QPair<const char *, BoxKind>> kinds {{"warning", BoxKind::Warning},
        {"information", BoxKind::Information}, {"about", BoxKind::About}, {"question", BoxKind::Question},
        {"critical", BoxKind::Critical}, {"choice of own buttons", BoxKind::Choice},
        {"made outside the gate", BoxKind::Dressed}};
    // Seven kinds for two roles give 14 rows; the short texts below add three more.
    for (const auto &kind : kinds) {
        QTest::addRow("teacher, %s", kind.first) << kind.second << false << longText;
        QTest::addRow("student, %s", kind.first) << kind.second << true << longText;
    }
    // The settings window's answer to a version check: a text shorter than the title.
    const QString latest = QStringLiteral("已经是最新版本");
    QTest::addRow("student, about, short text") << BoxKind::About << true << latest;
    QTest::addRow("teacher, about, short text") << BoxKind::About << false << QStringLiteral("Up to date");
    QTest::addRow("student, made outside the gate, short text") << BoxKind::Dressed << true << latest;
}

void TestMessageBoxFamily::oneFamily()
{
    QFETCH(BoxKind, kind);
    QFETCH(bool, student);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // The role is set before the title is looked up and the box is opened, so both are made under
    // it.
    pelto::test::useRoleSettings(dir.path(), student);
    const QString title = Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0);

    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    SeenBox seen;
    // Must precede the switch: the calls there block until the waiting check has closed the box.
    inspectNextBox(seen);
    switch (kind) {
    case BoxKind::Warning:
        MessageBoxGate::warning(&window, title, text, QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case BoxKind::Information:
        MessageBoxGate::information(&window, title, text, QMessageBox::Yes | QMessageBox::No);
        break;
    case BoxKind::About:
        MessageBoxGate::about(&window, title, text);
        break;
    case BoxKind::Question:
        // The one call without a parent window, so the shared look can't depend on having one.
        MessageBoxGate::question(nullptr, title, text);
        break;
    case BoxKind::Critical:
        MessageBoxGate::critical(&window, title, text, QMessageBox::Retry | QMessageBox::Close);
        break;
    case BoxKind::Choice:
        MessageBoxGate::warningChoice(&window, title, text, {QStringLiteral("Exit"), QStringLiteral("Cancel")});
        break;
    case BoxKind::Dressed: {
        // Built by hand the way other code might do it; dress() has to be called before exec()
        // puts the box on screen.
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, &window);
        MessageBoxGate::dress(box);
        box.exec();
        break;
    }
    }

    // Checked first, because without a box the later lines would compare default values.
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QVERIFY(seen.buttons > 0);
    // Comparing names and not a number makes a failure say which buttons carried an icon.
    QCOMPARE(seen.buttonsWithIcons, QStringList());
    // The mask cuts off the hints and leaves the window type; the hints are then tested one by
    // one.
    QCOMPARE(seen.flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(seen.flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The title bar holds the whole title beside the window manager's icon and close button (about
    // 100 px between them, in a bold title font), whatever the length of the text.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // Measured in bold, the wider case. A title of 180 px, for example, asks for a box of at least
    // 280 px, even if the text would fit in far less.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    QVERIFY2(seen.width >= titleWidth + 100,
        qPrintable(QStringLiteral("%1 px wide, title %2 px").arg(seen.width).arg(titleWidth)));
}

// Button sizes depend on the sheet's padding and fonts as well as on the captions, so the rows
// pair different sheets with short questions, where the text does little to widen the box.
void TestMessageBoxFamily::buttonsFitWithTheSheet_data()
{
    // The sheet the program lays over every window, and the class's short questions with two buttons.
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("text");
    const QString leave = QStringLiteral("确定要离开教室吗？");
    const QString quit = QStringLiteral("确定要退出吗？");
    QTest::newRow("student by day, leave the class") << ":/qss/dayTime.qss" << true << leave;
    QTest::newRow("student by day, quit") << ":/qss/dayTime.qss" << true << quit;
    QTest::newRow("student by night, leave the class") << ":/qss/nightTime.qss" << true << leave;
    QTest::newRow("student by night, quit") << ":/qss/nightTime.qss" << true << quit;
    // The home window's quit: three buttons of the program's own.
    QTest::newRow("student by day, quit the program")
        << ":/qss/dayTime.qss" << true << QStringLiteral("你确定要退出上课平台软件吗?");
    QTest::newRow("teacher, leave the class")
        << ":/qss/main.qss" << false << QStringLiteral("Are you sure you want to leave the classroom?");
}

void TestMessageBoxFamily::buttonsFitWithTheSheet()
{
    QFETCH(QString, sheet);
    QFETCH(bool, student);
    QFETCH(QString, text);
    QTemporaryDir dir;
    pelto::test::useRoleSettings(dir.path(), student);
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    // A failed check returns from the function at once, and the sheet would then colour the next
    // row. The guard clears it on any way out; being declared before the window, it acts after the
    // window is destroyed.
    const auto noSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SeenBox seen;
    inspectNextBox(seen);
    // The data has no column for the number of buttons. This word occurs in the text of the home
    // window's row alone and so selects the call with three captions.
    const bool choice = text.contains(QStringLiteral("平台"));
    if (choice) {
        MessageBoxGate::warningChoice(&window, QStringLiteral("Pelto"), text,
            {QStringLiteral("确定"), QStringLiteral("退出登录"), QStringLiteral("取消")}, 0);
    } else {
        MessageBoxGate::warning(&window, QStringLiteral("Pelto"), text, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::Yes, {{QMessageBox::Yes, QStringLiteral("确定")}, {QMessageBox::No, QStringLiteral("取消")}});
    }
    QVERIFY(seen.shown);
    // Also protects the loops below, which would pass without checking anything if the list were
    // empty.
    QCOMPARE(seen.buttonAreas.size(), choice ? 3 : 2);
    // Each button whole in the box, and apart from the other.
    for (const QRect &button : seen.buttonAreas) {
        // contains() asks for the whole rectangle, so a button cut off by a single pixel fails.
        QVERIFY2(seen.inside.contains(button),
            qPrintable(QStringLiteral("a button at %1..%2 in a box %3 px wide")
                           .arg(button.left())
                           .arg(button.right())
                           .arg(seen.inside.width())));
    }
    // Compares each pair once: for three buttons 1-0, 2-0 and 2-1. Buttons that merely touch pass,
    // such as 10..89 beside 90..169, since they share no pixel.
    for (int i = 1; i < seen.buttonAreas.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            QVERIFY2(!seen.buttonAreas.at(i).intersects(seen.buttonAreas.at(j)),
                qPrintable(QStringLiteral("buttons at %1..%2 and %3..%4")
                               .arg(seen.buttonAreas.at(j).left())
                               .arg(seen.buttonAreas.at(j).right())
                               .arg(seen.buttonAreas.at(i).left())
                               .arg(seen.buttonAreas.at(i).right())));
        }
    }
}

PELTO_QTEST_MAIN(TestMessageBoxFamily)
#include "tst_messageboxfamily.moc"
