#pragma once

// CardDAV servers for the tests, each started by the test on 127.0.0.1 at a free port with
// its storage in a temporary folder, and stopped at the end: Radicale with an htpasswd user
// (over TLS when given a certificate), and Xandikos. Requests of the test's own go through
// curl, apart from the program's client.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits, a bounded number of times, for a server to take connections at the port.
inline bool waitForPort(int port, QProcess &process)
{
    for (int attempt = 0; attempt < 100 && process.state() == QProcess::Running; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

class DavServer
{
public:
    enum Kind { Radicale, Xandikos };

    explicit DavServer(Kind kind) : kind_(kind) {}
    ~DavServer() { stop(); }

    // Stops the server; start() brings it back at the same port with the same storage.
    void stop()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // Radicale serves https:// with this certificate and key (PEM files) from the next start().
    void useTls(const QString &certificate, const QString &key)
    {
        certificate_ = certificate;
        key_ = key;
    }

    QString user() const { return kind_ == Radicale ? QStringLiteral("ann") : QString(); }
    static QString password() { return QStringLiteral("secret words"); }
    QString root() const { return QStringLiteral("%1://127.0.0.1:%2/").arg(certificate_.isEmpty() ? "http" : "https").arg(port_); }
    QString addressBookUrl(const QString &name) const
    {
        return root() + (kind_ == Radicale ? QStringLiteral("ann/%1/") : QStringLiteral("user/contacts/%1/")).arg(name);
    }

    // Why the server did not start, or an empty string.
    QString start()
    {
        if (port_ == 0)
            port_ = freePort();
        const QString folder = dir_.path();
        if (kind_ == Radicale) {
            const QString tls = certificate_.isEmpty()
                                    ? QString()
                                    : QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(certificate_, key_);
            writeText(folder + "/users", user() + ':' + password() + '\n');
            writeText(folder + "/config", QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%3[auth]\ntype = htpasswd\n"
                                                         "htpasswd_filename = %2/users\nhtpasswd_encryption = plain\n"
                                                         "[storage]\nfilesystem_folder = %2/collections\n"
                                                         "[rights]\ntype = owner_only\n")
                                              .arg(port_)
                                              .arg(folder, tls));
            process_.start(QStringLiteral("radicale"), {QStringLiteral("--config"), folder + "/config"});
        } else {
            process_.start(QStringLiteral("xandikos"), {QStringLiteral("--defaults"), QStringLiteral("-d"), folder + "/data",
                                                        QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                        QString::number(port_)});
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (!process_.waitForStarted(10000))
            return QStringLiteral("%1 did not start: install it with scripts/install-deps.sh").arg(process_.program());
        if (!waitForPort(port_, process_))
            return QStringLiteral("%1 did not listen: %2").arg(process_.program(), QString::fromUtf8(process_.readAll()));
        return {};
    }

    // The folder in which Radicale keeps an address book's cards, one file each: cards
    // written there are the address book's, as if each had been put.
    QString radicaleFolder(const QString &name) const
    {
        return QStringLiteral("%1/collections/collection-root/ann/%2").arg(dir_.path(), name);
    }

    // Makes an empty address book (an extended MKCOL, RFC 5689).
    bool makeAddressBook(const QString &name) const
    {
        return curl({QStringLiteral("-X"), QStringLiteral("MKCOL"), QStringLiteral("-H"), QStringLiteral("Content-Type: application/xml"),
                     QStringLiteral("--data"),
                     QStringLiteral("<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                                    "<D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype>"
                                    "</D:prop></D:set></D:mkcol>"),
                     addressBookUrl(name)})
               == 201;
    }

    // The HTTP status of a curl request with the user's credentials, or -1.
    int curl(const QStringList &arguments) const
    {
        QStringList command = curlCommand(arguments);
        QProcess curl;
        curl.start(command.takeFirst(), command);
        if (!curl.waitForFinished(30000))
            return -1;
        return curl.readAllStandardOutput().toInt();
    }

    // The command line of such a request, "curl" first, which prints the HTTP status.
    QStringList curlCommand(QStringList arguments) const
    {
        if (!user().isEmpty())
            arguments.prepend(user() + ':' + password()), arguments.prepend(QStringLiteral("-u"));
        if (!certificate_.isEmpty())
            arguments.prepend(QStringLiteral("--insecure")); // the test's own requests need no check
        arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null") << QStringLiteral("-w")
                  << QStringLiteral("%{http_code}");
        arguments.prepend(QStringLiteral("curl"));
        return arguments;
    }

private:
    static void writeText(const QString &path, const QString &text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }

    Kind kind_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString certificate_;
    QString key_;
};

// Radicale and Xandikos for a whole test: why one did not start, or an empty string.
inline QString StartBoth(std::unique_ptr<DavServer> &radicale, std::unique_ptr<DavServer> &xandikos)
{
    radicale = std::make_unique<DavServer>(DavServer::Radicale);
    xandikos = std::make_unique<DavServer>(DavServer::Xandikos);
    const QString problem = radicale->start();
    return problem.isEmpty() ? xandikos->start() : problem;
}
