/*
 * Checks which version folder the launcher picks in an install root: the test for valid names, the
 * comparison of two versions, the scan and the final choice. resolveVersion() takes its wishes
 * from a LaunchConfig and leaves the result in the same object. The rows fix the order of
 * preference: a deployed target, even a black-listed one, then the highest deployed version that
 * is not black-listed, then the highest deployed one, and otherwise nothing.
 */
#include "launcher/VersionChoice.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using kestrane::LaunchConfig;

class TestVersionChoice : public QObject
{
    Q_OBJECT
private slots:
    void versionName_data();
    void versionName();
    void compare_data();
    void compare();
    void choice_data();
    void choice();
    void missingRoot();
    void linksAreNoVersions_data();
    void linksAreNoVersions();
};

void TestVersionChoice::versionName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // A name needs exactly four parts separated by dots, each made of digits only and not empty.
    // Leading zeros are allowed.
    QTest::newRow("four parts") << "1.4.3.0" << true;
    QTest::newRow("leading zero") << "01.4.3.0" << true;
    QTest::newRow("three parts") << "1.4.3" << false;
    QTest::newRow("letter") << "1.4.3.0a" << false;
    QTest::newRow("empty part") << "1.4..0" << false;
    QTest::newRow("trailing dot") << "1.4.3.0." << false;
    QTest::newRow("sign") << "+1.4.3.0" << false;
    QTest::newRow("blank") << "1.4.3. 0" << false;
    // Folder listings can contain this entry, so it must never pass as a version.
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
}

void TestVersionChoice::versionName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(kestrane::parseVersionName(name.toStdString()), valid);
}

void TestVersionChoice::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Strictly greater: equal versions give false in either order, also when they differ only in
    // leading zeros.
    QTest::addColumn<bool>("greater");
    QTest::newRow("greater") << "1.4.4.0"
                             << "1.4.3.9" << true;
    QTest::newRow("smaller") << "1.4.3.9"
                             << "1.4.4.0" << false;
    QTest::newRow("equal") << "1.4.3.0"
                           << "1.4.3.0" << false;
    QTest::newRow("leading zero equal") << "01.4.3.0"
                                        << "1.4.3.0" << false;
    QTest::newRow("leading zero equal, reversed") << "1.4.3.0"
                                                  << "01.4.3.0" << false;
    // As text "10" sorts before "9"; part by part as numbers, 10 is greater.
    QTest::newRow("numbers, not text") << "1.10.0.0"
                                       << "1.9.0.0" << true;
    // The second number is the largest unsigned 64-bit value. Stored in 64 bits, the first would
    // wrap to 7766279631452241919 and look smaller, and capped at the maximum it would look equal,
    // so the parts have to be compared without such a limit.
    QTest::newRow("beyond 64 bits") << "1.99999999999999999999.0.0"
                                    << "1.18446744073709551615.0.0" << true;
    // A name that is not a version is never greater, although its 5 beats the 4 before the faulty
    // part is reached.
    QTest::newRow("not decimal") << "1.5.0.x"
                                 << "1.4.0.0" << false;
}

void TestVersionChoice::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, greater);
    QCOMPARE(kestrane::compareVersions(a.toStdString(), b.toStdString()), greater);
}

void TestVersionChoice::choice_data()
{
    // Folders in this column get a deploy marker, those in the next one do not. An empty "chosen"
    // means that no version may be picked.
    QTest::addColumn<QStringList>("deployed");
    QTest::addColumn<QStringList>("undeployed");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("blackList");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("black-listed newest falls back")
        << QStringList({"1.4.3.0", "1.4.4.0"}) << QStringList() << "" << QStringList({"1.4.4.0"}) << "1.4.3.0";
    QTest::newRow("newest not black-listed")
        << QStringList({"1.4.3.0", "1.4.4.0"}) << QStringList() << "" << QStringList({"1.4.2.0"}) << "1.4.4.0";
    // The black list limits only the scan; a target named outright overrides it.
    QTest::newRow("black-listed target starts")
        << QStringList({"1.4.3.0", "1.4.4.0"}) << QStringList() << "1.4.4.0" << QStringList({"1.4.4.0"}) << "1.4.4.0";
    // A target need not be the newest, so the configuration can hold an installation at an older
    // version.
    QTest::newRow("older target starts") << QStringList({"1.4.3.0", "1.4.4.0"}) << QStringList() << "1.4.3.0"
                                         << QStringList() << "1.4.3.0";
    // Starting a black-listed version is preferred to starting nothing.
    QTest::newRow("all black-listed: the highest") << QStringList({"1.4.3.0", "1.4.4.0"}) << QStringList() << ""
                                                   << QStringList({"1.4.3.0", "1.4.4.0"}) << "1.4.4.0";
    QTest::newRow("undeployed newer skipped")
        << QStringList({"1.4.4.0"}) << QStringList({"1.5.0.0"}) << "" << QStringList() << "1.4.4.0";
    // A target without its marker is not an error. It is ignored, and the choice goes on as if
    // none were set.
    QTest::newRow("undeployed target: the scan decides")
        << QStringList({"1.4.4.0"}) << QStringList({"1.5.0.0"}) << "1.5.0.0" << QStringList() << "1.4.4.0";
    QTest::newRow("target without folder: the scan decides")
        << QStringList({"1.4.4.0"}) << QStringList() << "1.6.0.0" << QStringList() << "1.4.4.0";
    // All five folders carry a marker here, so only the form of the name can rule the other four
    // out.
    QTest::newRow("other names ignored") << QStringList({"1.4.3", "1.4.3.0a", "1.4..0", "config", "1.4.2.0"})
                                         << QStringList() << "" << QStringList() << "1.4.2.0";
    QTest::newRow("leading zero accepted")
        << QStringList({"01.4.3.0"}) << QStringList() << "" << QStringList() << "01.4.3.0";
    QTest::newRow("leading zero compares as the number")
        << QStringList({"01.4.3.0", "1.4.2.9"}) << QStringList() << "" << QStringList() << "01.4.3.0";
    QTest::newRow("numbers, not text") << QStringList({"1.9.0.0", "1.10.0.0"}) << QStringList() << "" << QStringList()
                                       << "1.10.0.0";
    QTest::newRow("black list is case-sensitive and exact")
        << QStringList({"1.4.4.0"}) << QStringList() << "" << QStringList({"01.4.4.0", "1.4.4.0 "}) << "1.4.4.0";
    QTest::newRow("nothing deployed") << QStringList() << QStringList({"1.5.0.0"}) << "" << QStringList() << "";
    QTest::newRow("empty root") << QStringList() << QStringList() << "1.4.4.0" << QStringList() << "";
}

void TestVersionChoice::choice()
{
    QFETCH(QStringList, deployed);
    QFETCH(QStringList, undeployed);
    QFETCH(QString, target);
    QFETCH(QStringList, blackList);
    QFETCH(QString, chosen);

    QTemporaryDir root;
    for (const QString &name : deployed) {
        QVERIFY(QDir(root.path()).mkpath(name));
        QFile marker(root.filePath(name + QStringLiteral("/deploy.s")));
        // Opening for writing is enough to create the marker; its content plays no part.
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    for (const QString &name : undeployed)
        QVERIFY(QDir(root.path()).mkpath(name));
    // A file with a version name is no version folder.
    QFile file(root.filePath(QStringLiteral("9.9.9.9")));
    QVERIFY(file.open(QIODevice::WriteOnly));

    LaunchConfig config;
    config.target = target.toStdString();
    for (const QString &entry : blackList)
        config.blackList.push_back(entry.toStdString());
    kestrane::resolveVersion(root.path().toStdString(), config);

    // The target is input and output at once. After the call it holds the chosen version, and it
    // is cleared when nothing was found, even if a target had been asked for, as in the "empty
    // root" row.
    QCOMPARE(QString::fromStdString(config.target), chosen);
    // Without a choice the path must be empty too, not the bare root folder.
    const QString expectedPath = chosen.isEmpty() ? QString() : root.path() + QLatin1Char('/') + chosen;
    QCOMPARE(QString::fromStdString(config.resolvedPath), expectedPath);
}

void TestVersionChoice::missingRoot()
{
    QTemporaryDir dir;
    // A root that does not exist gives an empty list, the same as a root without versions.
    QVERIFY(kestrane::scanVersions((dir.path() + QStringLiteral("/none")).toStdString(), {}).empty());
}

void TestVersionChoice::linksAreNoVersions_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("linkedMarker");
    // The target column decides which route is tested: empty goes through the scan, a name goes
    // through the check of the target. Both have to refuse links.
    QTest::newRow("a linked version folder, scanned") << "" << false;
    QTest::newRow("a linked version folder, the target") << "1.9.0.0" << false;
    QTest::newRow("a linked deploy marker, the target") << "1.9.0.0" << true;
}

void TestVersionChoice::linksAreNoVersions()
{
    QFETCH(QString, target);
    QFETCH(bool, linkedMarker);
    // A deployed folder outside the root, reached by a link named as the highest version.
    QTemporaryDir outside;
    // The outside folder has a real marker, so being reached through a link is the only thing that
    // can disqualify it.
    QFile outsideMarker(outside.filePath(QStringLiteral("deploy.s")));
    QVERIFY(outsideMarker.open(QIODevice::WriteOnly));
    outsideMarker.close();
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("1.4.3.0")));
    QFile marker(root.filePath(QStringLiteral("1.4.3.0/deploy.s")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Either the folder is real and only its deploy.s is a link, or the whole version folder is a
    // link.
    if (linkedMarker) {
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("1.9.0.0")));
        QVERIFY(QFile::link(outsideMarker.fileName(), root.filePath(QStringLiteral("1.9.0.0/deploy.s"))));
    } else {
        QVERIFY(QFile::link(outside.path(), root.filePath(QStringLiteral("1.9.0.0"))));
    }

    LaunchConfig config;
    config.target = target.toStdString();
    kestrane::resolveVersion(root.path().toStdString(), config);
    QCOMPARE(QString::fromStdString(config.target), QStringLiteral("1.4.3.0"));
}

PELTO_QTEST_GUILESS_MAIN(TestVersionChoice)
#include "tst_versionchoice.moc"
