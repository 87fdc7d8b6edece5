/*
 * Serves this player's board as a JPEG to the game peer and downloads the peer's picture into the
 * temp directory. serve() encodes the board, keeps it in memory and listens on the picture port,
 * or the fallback port if that fails; each accepted socket speaks a line protocol: "BEGIN" is
 * answered with a "size|name" header, a decimal offset with one chunk, and "END" ends it. fetch()
 * keeps at most one Fetch at a time: it tries the picture port, then the fallback port after an
 * error or time-out, writes the chunks to a file and calls `done` with that file's path, or with
 * an empty string when both attempts fail.
 */
#include "PictureLink.h"

#include "Ports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace qv::cobbleton {

// Keeps only the part after the last '\\', '/' or ':' and turns every character that is not an
// ASCII letter, digit, '.', '_' or '-' into '_'. For example, " C:\\dir/pic 1.jpg " becomes
// "pic_1.jpg"; "." and ".." become empty.
QString safeFileName(const QString& name) {
    QString s = name.trimmed();
    // With no separator, every lastIndexOf is -1, so the mid(0) below keeps the whole name.
    const qsizetype cut =
        std::max({s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char(':'))});
    s = s.mid(cut + 1);
    for (QChar& ch : s)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('.') && ch != QLatin1Char('_') &&
            ch != QLatin1Char('-'))
            ch = QLatin1Char('_');
    if (s == QLatin1String(".") || s == QLatin1String("..")) return {};
    return s.left(64);
}

struct PictureLink::Fetch {
    QString host;
    std::function<void(const QString&)> done;
    int channel = 0;
    QTcpSocket* socket = nullptr;
    QByteArray in;
    // -1 until the header line has been read; `have` counts the bytes written to `file` since
    // then.
    qint64 size = -1;
    qint64 have = 0;
    QFile file;
    QTimer* timer = new QTimer;
    // The time-out may be what ends the fetch, so the timer goes once its signal has returned.
    ~Fetch() {
        timer->stop();
        timer->deleteLater();
    }
};

// A number that sanitizes to nothing still yields a file name, "_.jpg".
PictureLink::PictureLink(QString tempDir, QString userNumber, QObject* parent)
    : QObject(parent), temp_(std::move(tempDir)), number_(safeFileName(userNumber)) {
    if (number_.isEmpty()) number_ = QStringLiteral("_");
}

PictureLink::~PictureLink() {
    // Signals from a socket that outlives this object no longer reach it.
    if (fetch_ && fetch_->socket) fetch_->socket->disconnect(this);
}

QString PictureLink::ownFile() const { return temp_ + QLatin1Char('/') + number_ + QStringLiteral(".jpg"); }

quint16 PictureLink::servingPort() const { return server_ && server_->isListening() ? server_->serverPort() : 0; }

bool PictureLink::serve(const QImage& board, const QHostAddress& peer) {
    peer_ = peer;
    QDir().mkpath(temp_);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    board.save(&buf, "JPG");
    QFile f(ownFile());
    // A picture that cannot be written is still served from memory; the answer goes out either way.
    if (f.open(QIODevice::WriteOnly)) f.write(jpeg);
    picture_ = jpeg;
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) serveConnection(s);
        });
    }
    // The port stays open between requests, and later calls only replace the picture served.
    if (server_->isListening()) return true;
    return server_->listen(listenAddress(), ports().picture) ||
           server_->listen(listenAddress(), ports().pictureFallback);
}

void PictureLink::serveConnection(QTcpSocket* s) {
    // Only the address last passed to serve() is answered; an IPv4-mapped IPv6 address counts as
    // its IPv4 form.
    if (peer_.isNull() || !peer_.isEqual(s->peerAddress(), QHostAddress::ConvertV4MappedToIPv4)) {
        s->abort();  // not the game peer
        s->deleteLater();
        return;
    }
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        while (s->canReadLine()) {
            // A line is read up to 256 bytes and compared case-insensitively.
            const QByteArray line = s->readLine(256).trimmed().toUpper();
            if (line == "BEGIN" && !picture_.isEmpty()) {
                s->write(QByteArray::number(picture_.size()) + '|' + number_.toLatin1() + ".Jpg\r\n");
                continue;
            }
            // After "END" the picture is gone, so any later request on any connection is closed
            // until serve() runs again.
            if (line == "END") picture_.clear();
            bool ok = false;
            const qint64 offset = line.toLongLong(&ok);
            // toLongLong accepts a leading '+', so that case is refused separately; an offset
            // equal to the size is allowed and gets an empty chunk.
            if (line == "END" || picture_.isEmpty() || !ok || offset < 0 || offset > picture_.size() ||
                line.startsWith('+')) {
                s->disconnectFromHost();  // an end, no picture, or not a decimal offset in the file
                return;
            }
            s->write(picture_.mid(offset, kChunkSize));
        }
        // More than 256 bytes waiting with no line end in them ends the connection.
        if (s->bytesAvailable() > 256) s->abort();  // no line ends: not a client of this link
    });
}

void PictureLink::fetch(const QString& host, std::function<void(const QString&)> done) {
    // A call made while a download is running is ignored, and its `done` is never called.
    if (fetch_) return;  // one download at a time
    fetch_ = std::make_unique<Fetch>();
    fetch_->host = host;
    fetch_->done = std::move(done);
    fetch_->timer->setSingleShot(true);
    connect(fetch_->timer, &QTimer::timeout, this, [this] { fetchFailed(); });
    startFetch(0);
}

void PictureLink::startFetch(int channel) {
    Fetch& f = *fetch_;
    f.channel = channel;
    f.in.clear();
    f.size = -1;
    f.have = 0;
    f.file.close();
    if (f.socket) {
        f.socket->disconnect(this);
        f.socket->abort();
        f.socket->deleteLater();
    }
    f.socket = new QTcpSocket(this);
    QTcpSocket* s = f.socket;
    const auto ask = [s](qint64 have) { s->write(QByteArray::number(have) + "\r\n"); };
    connect(s, &QTcpSocket::connected, this, [s] { s->write("BEGIN\r\n"); });
    connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { fetchFailed(); });
    connect(s, &QTcpSocket::readyRead, this, [this, s, ask] {
        Fetch& f = *fetch_;
        f.in += s->readAll();
        // Until the header arrives, at most 512 bytes are buffered while waiting for its newline.
        if (f.size < 0) {
            const qsizetype lf = f.in.indexOf('\n');
            if (lf < 0) {
                if (f.in.size() > 512) fetchFailed();
                return;
            }
            const QByteArray line = f.in.left(lf).trimmed();
            f.in.remove(0, lf + 1);
            const qsizetype bar = line.indexOf('|');
            bool ok = false;
            const qint64 size = line.left(std::max<qsizetype>(bar, 0)).toLongLong(&ok);
            const QString name = safeFileName(QString::fromLatin1(line.mid(bar + 1)));
            // The size must be in 1..kMaxPictureBytes and the name must survive safeFileName;
            // otherwise this attempt fails.
            if (bar < 0 || !ok || size <= 0 || size > kMaxPictureBytes || name.isEmpty()) return fetchFailed();
            QDir().mkpath(temp_);
            // Each channel's download goes to its own file, prefixed "A" or "B", which
            // removeFiles() deletes later.
            downloads_[f.channel] =
                temp_ + QLatin1Char('/') + (f.channel == 0 ? QStringLiteral("A") : QStringLiteral("B")) + name;
            f.file.setFileName(downloads_[f.channel]);
            if (!f.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fetchFailed();
            f.size = size;
            ask(0);
        }
        if (f.in.isEmpty()) return;
        // Chunks are asked for at multiples of kChunkSize; one never runs past its own end.
        const qint64 chunkEnd = std::min((f.have / kChunkSize + 1) * kChunkSize, f.size);
        if (f.in.size() > chunkEnd - f.have) return fetchFailed();
        if (f.file.write(f.in) != f.in.size()) return fetchFailed();
        f.have += f.in.size();
        f.in.clear();
        if (f.have < f.size) {
            // The next offset is asked for only once the current chunk is complete; a partial
            // chunk waits for more reads.
            if (f.have == chunkEnd) ask(f.have);
            return;
        }
        f.file.close();
        s->write("END\r\n");
        s->disconnectFromHost();
        s->disconnect(this);
        // `done` and the path are taken out first because reset() destroys the Fetch that holds
        // them.
        auto done = std::move(f.done);
        const QString path = downloads_[f.channel];
        fetch_.reset();
        done(path);
    });
    fetch_->timer->start(kFetchTimeoutMs);
    s->connectToHost(f.host, channel == 0 ? ports().picture : ports().pictureFallback);
}

void PictureLink::fetchFailed() {
    if (!fetch_) return;
    // The first failure switches to the fallback port instead of giving up.
    if (fetch_->channel == 0) {
        // The request arrives in a later event, so a socket's error signal is not re-entered.
        QTimer::singleShot(0, this, [this] {
            if (fetch_) startFetch(1);
        });
        // Marks the switch at once, so a second failure before the restart ends the fetch.
        fetch_->channel = 1;
        if (fetch_->socket) fetch_->socket->disconnect(this);
        return;
    }
    // Both ports have failed: the caller gets an empty path.
    fetch_->file.close();
    if (fetch_->socket) {
        fetch_->socket->disconnect(this);
        fetch_->socket->abort();
        fetch_->socket->deleteLater();
    }
    auto done = std::move(fetch_->done);
    fetch_.reset();
    done(QString());
}

// Paths never set are empty and are skipped.
void PictureLink::removeFiles() {
    for (const QString& p : {downloads_[0], downloads_[1], ownFile()})
        if (!p.isEmpty()) QFile::remove(p);
}

}  // namespace qv::cobbleton
