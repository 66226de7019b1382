/*
 * Checks the credential store over libsecret from its failing paths up to a full write, read and
 * remove against a private keyring daemon. The first three cases steer the store through
 * DBUS_SESSION_BUS_ADDRESS, which belongs to the whole process, and put the old value back at
 * their end. Their order matters: Qt Test runs the slots as declared, and the check for loading on
 * first use needs a process in which libsecret has not been mapped yet, so it comes before the
 * round trip.
 */
#include "platform/credential/CredentialStore.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QRegularExpression>

using pelto::test::PrivateKeyring;

namespace {

// Searches the list of files that Linux has mapped into this process. Part of a file name is
// enough, and a list that cannot be opened counts as not mapped.
bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void withoutBusUnavailable();
    void withoutLibraryUnavailable();
    void libraryLoadedOnFirstUse();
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

void TestSecretStore::withoutLibraryUnavailable()
{
    // With a bus address the store reaches for the library; one that cannot be loaded sends the
    // caller to its fallback, once warned, whatever is asked.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The address must be set for the store to get as far as the library, and it names no real
    // socket, so the user's own keyring stays out of the test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    auto store = createSecretServiceStore(QStringLiteral("/nonexistent/libsecret-1.so.0"));
    // Has to be registered before the call that warns. Qt Test fails the case if the expected
    // warning does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^secret store: ")));
    QString secret;
    QCOMPARE(store->write(QStringLiteral("root|teacher"), QStringLiteral("x")), CredentialStore::Result::Unavailable);
    QCOMPARE(store->read(QStringLiteral("root|teacher"), &secret), CredentialStore::Result::Unavailable);
    QCOMPARE(store->remove(QStringLiteral("root|teacher")), CredentialStore::Result::Unavailable);
    QVERIFY(secret.isEmpty());
    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

void TestSecretStore::libraryLoadedOnFirstUse()
{
    // The program starts without libsecret and the GLib libraries under it; the first store call
    // that can reach a bus loads it.
    QVERIFY(!mapped("libsecret-1"));
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    auto store = createSecretServiceStore();
    // Creating the store must not load the library; only the read below may.
    QVERIFY(!mapped("libsecret-1"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^secret store: ")));
    // The result is still Unavailable, because the library loads but nothing listens at the
    // address.
    QCOMPARE(store->read(QStringLiteral("root|teacher"), nullptr), CredentialStore::Result::Unavailable);
    QVERIFY(mapped("libsecret-1"));
    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

void TestSecretStore::roundTripThroughKeyring()
{
    if (!PrivateKeyring::available()) {
        // A missing daemon is only a skip on a developer's machine, but CI must not pass without
        // having run the round trip.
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
    // Same path, other name: the lookup goes by the whole account text, and a working keyring
    // without the entry answers NotFound, not Unavailable.
    QCOMPARE(store->read(QStringLiteral("/opt/pelto|student"), &read), CredentialStore::Result::NotFound);
    QCOMPARE(store->remove(account), CredentialStore::Result::Ok);
    QCOMPARE(store->read(account, &read), CredentialStore::Result::NotFound);
}

PELTO_QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
