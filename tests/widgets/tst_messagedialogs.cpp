/*
 * Shows the message cards, the shade and the message boxes, and compares what they display and
 * answer with fixed expectations. Cards and shade are real widgets, checked through signals,
 * geometry or grabbed pixels. A real modal box is answered by a zero timer queued before the call
 * that opens it, while the notice test installs handlers that record the request and make opening
 * fail. Role settings and the string table are loaded before the call under test, since the
 * expected language and title depend on them.
 */
#include "core/Translatelanguage.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "widgets/CustomMessageDialog.h"
#include "widgets/CustomMessageDialogEx.h"
#include "widgets/FolderOpener.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/QPeltoShadeLabel.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/WebPageOpener.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

class TestMessageDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests; one ending in _data fills the table for the slot of
    // the same name, which then runs once per row.
    void answer_data();
    void answer();
    void oneButtonCardCloses_data();
    void oneButtonCardCloses();
    void cardStaysPutWhateverTheMaskSize_data();
    void cardStaysPutWhateverTheMaskSize();
    void textAndAlignment();
    void maskPaintsDimBlack();
    void shadeVeilFollowsResizes();
    void gateBoxShowsButtonTexts();
    void gateBoxSpeaksTheRolesLanguage_data();
    void gateBoxSpeaksTheRolesLanguage();
    void oneProductTitle_data();
    void oneProductTitle();
    void notOpenedNoticeTitle_data();
    void notOpenedNoticeTitle();
};

void TestMessageDialogs::answer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantList>("results");

    QTest::newRow("ok") << "btnOk" << QVariantList {true};
    QTest::newRow("cancel") << "btnCancel" << QVariantList {false};
    // An empty list means that closing the card sends no answer at all, which is different from
    // sending false.
    QTest::newRow("close") << "btnClose" << QVariantList {};
}

void TestMessageDialogs::answer()
{
    QFETCH(QString, button);
    QFETCH(QVariantList, results);

    QWidget window;
    window.resize(1024, 650);
    auto *dialog = new CustomMessageDialogEx(&window);
    // Without this attribute closing would just hide the card, and the destroyed spy would wait in
    // vain.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy result(dialog, &CustomMessageDialogEx::signal_SelectResult);
    QSignalSpy destroyed(dialog, &QObject::destroyed);
    window.show();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *pushButton = dialog->findChild<QPushButton *>(button);
    QVERIFY(pushButton);
    QTest::mouseClick(pushButton, Qt::LeftButton);

    QVariantList seen;
    // Collecting every emission also catches a doubled answer: true sent twice gives {true, true},
    // which differs from {true}.
    for (const QList<QVariant> &args : result) {
        seen << args.at(0);
    }
    QCOMPARE(seen, results);
    // Deletion on close is deferred to the event loop, so it may still be pending here. wait()
    // needs a new emission, so the count is tried first in case the signal has already come.
    QVERIFY(destroyed.count() == 1 || destroyed.wait());
}

void TestMessageDialogs::oneButtonCardCloses_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("ok") << "btnOk";
    QTest::newRow("close") << "btnClose";
}

void TestMessageDialogs::oneButtonCardCloses()
{
    QFETCH(QString, button);
    QWidget window;
    auto *dialog = new CustomMessageDialog(&window);
    window.show();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void TestMessageDialogs::cardStaysPutWhateverTheMaskSize_data()
{
    QTest::addColumn<QSize>("maskSize");
    QTest::newRow("form size") << QSize(1024, 650);
    QTest::newRow("larger") << QSize(1600, 900);
    // The card's top edge is at y = 200, so in a mask 200 high it starts just below the last row;
    // code that centred or clamped it would move it.
    QTest::newRow("smaller than the card") << QSize(300, 200);
}

void TestMessageDialogs::cardStaysPutWhateverTheMaskSize()
{
    QFETCH(QSize, maskSize);
    CustomMessageDialog one;
    CustomMessageDialogEx two;
    for (QWidget *dialog : {static_cast<QWidget *>(&one), static_cast<QWidget *>(&two)}) {
        dialog->resize(maskSize);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *frame = dialog->findChild<QFrame *>(QStringLiteral("frame"));
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(260, 200, 470, 200));
        // Showing the dialog must not enlarge it to fit the card.
        QCOMPARE(dialog->size(), maskSize);
    }
}

void TestMessageDialogs::textAndAlignment()
{
    CustomMessageDialogEx dialog;
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("labMsg"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOk"));
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
    QCOMPARE(
        CustomMessageDialog().findChild<QPushButton *>(QStringLiteral("btnOk"))->text(), QStringLiteral("我知道啦"));

    dialog.setText(QStringLiteral("<b>Leave the class?</b>"));
    dialog.setButtonText(QStringLiteral("Leave"));
    QCOMPARE(label->text(), QStringLiteral("<b>Leave the class?</b>"));
    QCOMPARE(ok->text(), QStringLiteral("Leave"));
    dialog.setCenterAligned(true);
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
    dialog.setCenterAligned(false);
    // The whole flag set is compared, so left alignment comes without a vertical flag: AlignLeft |
    // AlignVCenter would fail.
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft));
}

void TestMessageDialogs::maskPaintsDimBlack()
{
    // Drawn over white, the 100 / 255 black mask leaves about 155 of each channel.
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white"));
    window.resize(1024, 650);
    auto *dialog = new CustomMessageDialog(&window);
    dialog->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The dialog needs no show() of its own, as a child created before window.show() appears with
    // it. The card starts at (260, 200), so (10, 10) shows the mask alone over white.
    const QColor outsideCard = window.grab().toImage().pixelColor(10, 10);
    QVERIFY2(qAbs(outsideCard.red() - 155) <= 2, qPrintable(outsideCard.name()));
}

void TestMessageDialogs::shadeVeilFollowsResizes()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white"));
    window.resize(1024, 650);
    auto *shade = new QPeltoShadeWidget(&window);
    auto *veil = shade->findChild<QPeltoShadeLabel *>();
    QVERIFY(veil);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(veil->geometry(), QRect(QPoint(0, 0), shade->size()));
    // The sizes shrink and then grow, so a veil that follows in one direction only is caught. The
    // last, 888 x 574, stays in force for the pixel checks: (10, 10) is inside it, (950, 620)
    // outside but still within the 1024 x 650 window.
    for (const QSize &size : {QSize(1000, 600), QSize(400, 300), QSize(888, 574)}) {
        shade->resize(size);
        QCOMPARE(veil->geometry(), QRect(QPoint(0, 0), size));
    }
    // A 30 % black veil over white leaves about 178 of each channel, and nothing outside the shade.
    const QImage image = window.grab().toImage();
    const QColor inside = image.pixelColor(10, 10);
    QVERIFY2(qAbs(inside.red() - 178) <= 3, qPrintable(inside.name()));
    QCOMPARE(image.pixelColor(950, 620), QColor(Qt::white));
}

namespace {

// Once the real box is up: notes its buttons' texts and clicks the one that reads answer.
void answerNextBox(QStringList &shown, const QString &answer)
{
    // A modal box blocks its caller in an event loop of its own, where this timer fires, so the
    // helper has to be called before the box is opened. shown is captured by reference and must
    // outlive the timer; answer is copied.
    QTimer::singleShot(0, [&shown, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The texts are collected in a pass of their own because the click in the next loop closes
        // the box.
        for (QAbstractButton *button : box->buttons())
            shown << button->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
}

} // namespace

void TestMessageDialogs::gateBoxShowsButtonTexts()
{
    // The real box, answered by a click on the button that reads "取消".
    QStringList shown;
    answerNextBox(shown, QStringLiteral("取消"));
    // Yes is the default and No gets clicked, so a result of No comes from the click and not from
    // the default button.
    const QMessageBox::StandardButton answer
        = MessageBoxGate::warning(nullptr, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No,
            QMessageBox::Yes, {{QMessageBox::Yes, QStringLiteral("确定")}, {QMessageBox::No, QStringLiteral("取消")}});
    // Button order in a message box depends on the platform style, so the texts are sorted first.
    shown.sort();
    QCOMPARE(shown, (QStringList {QStringLiteral("取消"), QStringLiteral("确定")}));
    QCOMPARE(answer, QMessageBox::No);
}

void TestMessageDialogs::gateBoxSpeaksTheRolesLanguage_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QStringList>("texts");
    // The texts are listed in sorted order, which puts the No button first in both rows; the test
    // clicks texts.first() and expects QMessageBox::No.
    QTest::newRow("student: Chinese") << true << QStringList {QStringLiteral("否"), QStringLiteral("是")};
    QTest::newRow("teacher: English") << false << QStringList {QStringLiteral("&No"), QStringLiteral("&Yes")};
}

void TestMessageDialogs::gateBoxSpeaksTheRolesLanguage()
{
    QFETCH(bool, student);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    pelto::test::useRoleSettings(dir.path(), student);
    QStringList shown;
    answerNextBox(shown, texts.first());
    QCOMPARE(MessageBoxGate::question(nullptr, QStringLiteral("t"), QStringLiteral("?")), QMessageBox::No);
    shown.sort();
    QCOMPARE(shown, texts);
}

void TestMessageDialogs::oneProductTitle_data()
{
    QTest::addColumn<int>("language"); // the string table's: 1 English, 2 Chinese
    QTest::addColumn<QString>("title");
    // The student's (Chinese) title is the one her home's close question carries.
    QTest::newRow("Chinese") << 2 << QStringLiteral("Pelto少儿英语");
    QTest::newRow("English") << 1 << QStringLiteral("pelto");
}

void TestMessageDialogs::oneProductTitle()
{
    // Both title keys of the shipped table name the product the same way, so the boxes of one program
    // carry one title.
    QFETCH(int, language);
    QFETCH(QString, title);
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("pelto"), language), title);
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("Pelto"), language), title);
}

void TestMessageDialogs::notOpenedNoticeTitle_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("title");
    // The student's notices carry her product title like every other box of hers; the teacher's keep theirs.
    QTest::newRow("student, web page") << true << false << QStringLiteral("Pelto少儿英语");
    QTest::newRow("student, folder") << true << true << QStringLiteral("Pelto少儿英语");
    // The comparison is exact, so the trailing space is part of this title, while the folder title
    // has none.
    QTest::newRow("teacher, web page") << false << false << QStringLiteral("pelto ");
    QTest::newRow("teacher, folder") << false << true << QStringLiteral("pelto");
}

void TestMessageDialogs::notOpenedNoticeTitle()
{
    QFETCH(bool, student);
    QFETCH(bool, folder);
    QFETCH(QString, title);
    QTemporaryDir dir;
    pelto::test::useRoleSettings(dir.path(), student);
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    QList<MessageBoxGate::Request> boxes;
    // Taking the place of the real box, the handler keeps the test from blocking on a click and
    // records what would have been shown.
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    // Returning false sends the openers down their failure path, which raises the notice, without
    // starting a browser or file manager.
    WebPageOpener::setHandler([](const QUrl &) { return false; });
    FolderOpener::setHandler([](const QUrl &) { return false; });
    if (folder)
        FolderOpener::open(dir.path(), nullptr);
    else
        WebPageOpener::open(QStringLiteral("https://help.example/"), "Help");
    // The handlers are cleared before the checks because a failing QCOMPARE returns at once, and
    // the box handler refers to the local boxes, which would then be gone.
    MessageBoxGate::setHandler({});
    WebPageOpener::setHandler({});
    FolderOpener::setHandler({});
    // This has to precede first(), which needs a non-empty list; it also rules out a second
    // notice.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, title);
}

PELTO_QTEST_MAIN(TestMessageDialogs)
#include "tst_messagedialogs.moc"
