// A private session bus with a keyring daemon on it, for tests of the desktop secret store.
#pragma once

#include <QProcess>
#include <QString>

namespace pelto::test {

class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Whether dbus-daemon and gnome-keyring-daemon are installed.
    static bool available();
    // Starts the bus and an unlocked login keyring (made on the spot in the temporary home), and points this process's
    // DBUS_SESSION_BUS_ADDRESS at the bus; false, with the reason, when either does not come up.
    bool start(QString *error);
    void stop();

private:
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_previousAddress;
    bool m_hadAddress = false;
    bool m_started = false;
};

} // namespace pelto::test
