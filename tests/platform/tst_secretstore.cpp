#include "platform/credential/CredentialStore.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

using pelto::test::PrivateKeyring;

class TestSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void withoutBusUnavailable();
    void roundTripThroughKeyring();
};

void TestSecretStore::withoutBusUnavailable()
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto store = createSecretServiceStore();
    QString secret;
    QCOMPARE(store->write(QStringLiteral("root|teacher"), QStringLiteral("x")), CredentialStore::Result::Unavailable);
    QCOMPARE(store->read(QStringLiteral("root|teacher"), &secret), CredentialStore::Result::Unavailable);
    if (!saved.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

void TestSecretStore::roundTripThroughKeyring()
{
    if (!PrivateKeyring::available()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("dbus-daemon or gnome-keyring-daemon missing (packages dbus, gnome-keyring)");
        QSKIP("dbus-daemon or gnome-keyring-daemon missing");
    }
    PrivateKeyring keyring;
    QString error;
    QVERIFY2(keyring.start(&error), qPrintable(error));

    auto store = createSecretServiceStore();
    const QString account = QStringLiteral("/opt/pelto|teacher");
    const QString digest = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");
    // The daemon takes a moment to claim its name on the bus.
    QVERIFY(QTest::qWaitFor([&] { return store->write(account, digest) == CredentialStore::Result::Ok; }, 15000));
    QString read;
    QCOMPARE(store->read(account, &read), CredentialStore::Result::Ok);
    QCOMPARE(read, digest);
    QCOMPARE(store->read(QStringLiteral("/opt/pelto|student"), &read), CredentialStore::Result::NotFound);
    QCOMPARE(store->remove(account), CredentialStore::Result::Ok);
    QCOMPARE(store->read(account, &read), CredentialStore::Result::NotFound);
}

PELTO_QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
