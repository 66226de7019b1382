// Texts of others cut to a length: never inside a character, so what is kept, logged or sent on stays valid text.
#include "core/TextCut.h"
#include "tests/support/TestMain.h"

#include <QtTest>

namespace {

// A high surrogate followed by a low one, so left(1) gives half a character for the tests below.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
const QString kAccent = QString::fromUtf8("e\xCC\x81"); // e and a combining acute accent

// True when every high surrogate is followed by a low one and every low one is preceded by a high
// one. Combining marks are not looked at, and an empty text is whole.
bool isWholeText(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()))
            return false;
        if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}

} // namespace

// Covers cuts counted in UTF-16 units, from the start or from the middle, and cuts counted in
// UTF-8 bytes.
class TestTextCut : public QObject
{
    Q_OBJECT
private slots:
    void cutsOnACharacter_data();
    void cutsOnACharacter();
    void cutsUtf8OnACharacter_data();
    void cutsUtf8OnACharacter();
};

void TestTextCut::cutsOnACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("cut");

    const QString a63 = QString(63, QLatin1Char('a'));
    QTest::newRow("shorter than the cut") << QStringLiteral("Arial") << 0 << 64 << QStringLiteral("Arial");
    QTest::newRow("plain letters") << QString(100, QLatin1Char('f')) << 0 << 64 << QString(64, QLatin1Char('f'));
    // 63 letters and two units make 65; a cut at 64 would split the pair, so the emoji goes and 63
    // remain.
    QTest::newRow("63 letters and an emoji at 64") << a63 + kEmoji << 0 << 64 << a63;
    QTest::newRow("an emoji ending at the cut") << QString(62, QLatin1Char('a')) + kEmoji + QStringLiteral("b") << 0
                                                << 64 << QString(62, QLatin1Char('a')) + kEmoji;
    // Six units cut at 5 would split the third pair, leaving two emojis or 4 units.
    QTest::newRow("emojis only, odd cut") << kEmoji + kEmoji + kEmoji << 0 << 5 << kEmoji + kEmoji;
    QTest::newRow("one emoji, cut at 1") << kEmoji << 0 << 1 << QString();
    QTest::newRow("nothing") << kEmoji << 0 << 0 << QString();
    QTest::newRow("a negative length") << QStringLiteral("abc") << 0 << -3 << QString();
    QTest::newRow("a combining mark may part from its letter")
        << QStringLiteral("caf") + kAccent << 0 << 4 << QStringLiteral("cafe");
    // A high surrogate at the cut is dropped only when its low half follows; here "c" follows, so
    // all 3 units stay.
    QTest::newRow("a lone high surrogate the sender cut is left as it came") << QStringLiteral("ab") + kEmoji.left(1)
            + QStringLiteral("cd") << 0 << 3 << QStringLiteral("ab") + kEmoji.left(1);
    // Unit 2 is the emoji's low half, so the start moves to 3. The length counts from there,
    // giving the full three letters.
    QTest::newRow("a middle starting in a pair starts after it")
        << QStringLiteral("a") + kEmoji + QStringLiteral("bcd") << 2 << 3 << QStringLiteral("bcd");
    // Units 1 and 2 are "b" and a high surrogate whose partner lies outside, so only "b" is left.
    QTest::newRow("a middle ending in a pair ends before it")
        << QStringLiteral("ab") + kEmoji + QStringLiteral("c") << 1 << 2 << QStringLiteral("b");
    QTest::newRow("a middle past the end") << QStringLiteral("abc") << 7 << 2 << QString();
}

void TestTextCut::cutsOnACharacter()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, units);
    QFETCH(QString, cut);
    const QString got = start == 0 ? leftWhole(text, units) : midWhole(text, start, units);
    QCOMPARE(got, cut);
    // The cut may come out shorter than asked but never longer; a negative length counts as 0.
    QVERIFY(got.size() <= qMax(0, units));
    // Text that arrived broken is exempt, since the cut does not repair it.
    if (isWholeText(text))
        QVERIFY(isWholeText(got));
    // As UTF-8 (a log line, a JSON text) it reads back as the same text.
    if (isWholeText(got))
        QCOMPARE(QString::fromUtf8(got.toUtf8()), got);
}

void TestTextCut::cutsUtf8OnACharacter_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("cut");

    QTest::newRow("ASCII") << QByteArray("abcdef") << 4 << QByteArray("abcd");
    QTest::newRow("shorter than the cut") << QByteArray("ab") << 4 << QByteArray("ab");
    // The character takes bytes 3 to 5, so a cut at 4 drops the two bytes it would have kept.
    QTest::newRow("a CJK character split") << QByteArray("ab\xE6\xB1\x89") << 4 << QByteArray("ab");
    // The z ends the \x89 escape because it is not a hex digit; a letter such as a would be read
    // as part of it.
    QTest::newRow("a CJK character whole") << QByteArray("ab\xE6\xB1\x89z") << 5 << QByteArray("ab\xE6\xB1\x89");
    QTest::newRow("an emoji split after its first byte") << QByteArray("a\xF0\x9F\x98\x80") << 2 << QByteArray("a");
    QTest::newRow("an emoji split before its last byte") << QByteArray("a\xF0\x9F\x98\x80") << 4 << QByteArray("a");
    QTest::newRow("nothing") << QByteArray("\xF0\x9F\x98\x80") << 0 << QByteArray();
}

void TestTextCut::cutsUtf8OnACharacter()
{
    QFETCH(QByteArray, utf8);
    QFETCH(int, bytes);
    QFETCH(QByteArray, cut);
    const QByteArray got = leftWholeUtf8(utf8, bytes);
    QCOMPARE(got, cut);
    // Decoding turns a partial sequence into a replacement character, so bytes cut inside a
    // character would not come back the same.
    QCOMPARE(QString::fromUtf8(got).toUtf8(), got);
}

PELTO_QTEST_GUILESS_MAIN(TestTextCut)
#include "tst_textcut.moc"
