// The register on a server reached over TLS: the test server listens on
// 127.0.0.1 with a certificate made for it, so a connection that asks for
// TLS (sslmode=require) gets it and works as any other. (A certificate that
// cannot be checked is among the connection faults of tst_server_store.)

#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/server/server_store.h"
#include "core/storage/store.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The fresh database's connection over TCP with the given TLS settings.
QString over_tcp(const QString& extra) {
    QString conninfo = test_server::fresh_database();
    conninfo.replace(QRegularExpression(QStringLiteral("host=\\S+")),
                     QStringLiteral("host=127.0.0.1"));
    return conninfo + QLatin1Char(' ') + extra;
}

} // namespace

class ServerTlsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        test_env::fresh_data_dir();
        store::install(nullptr);
    }
    void cleanup() { store::install(nullptr); }

    void a_required_tls_connection_keeps_the_register() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = over_tcp(QStringLiteral("sslmode=require"));
        store::install(std::make_unique<store::ServerStore>(conninfo));
        Json record = Json::object({{"number", "01/000001"},
                                    {"city_code", "01"},
                                    {"name", "Клиент по TLS"},
                                    {"phones", Json::array()},
                                    {"services", Json::array()},
                                    {"amount", 0}});
        client_service::add_client(record);
        QCOMPARE(test_server::query(conninfo, QStringLiteral("SELECT ssl FROM pg_stat_ssl "
                                                             "WHERE pid = pg_backend_pid()"))
                     .toBool(),
                 true);
        QCOMPARE(
            test_server::query(conninfo, QStringLiteral("SELECT count(*) FROM clients")).toInt(),
            1);
        store::install(nullptr);
        store::install(std::make_unique<store::ServerStore>(conninfo));
        register_cache::reset();
        QCOMPARE(register_cache::clients().size(), size_t(1));
        QCOMPARE(register_cache::clients()[0]["name"].get<std::string>(),
                 std::string("Клиент по TLS"));
    }
};

QTEST_GUILESS_MAIN(ServerTlsTest)
#include "tst_server_tls.moc"
