#pragma once
// The board picture link: on a view request naming this player, the board is saved as a JPEG under
// Temp and served on a small line protocol over TCP (first port, else the fallback); on a view answer
// naming this player, the picture is fetched from the peer and shown in the rival panel. Both sides
// run on the window's thread without blocking it.
//
// Only the game peer's address is served; any other connection to the file server is closed at once.
//
// Line protocol (lines end with CR LF): "BEGIN" -> "<size>|<name>"; "<offset>" -> the raw bytes from
// there, at most kChunkSize; "END" -> the server releases the picture and closes the connection.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace qv::cobbleton {

inline constexpr int kChunkSize = 8192;              // both sides' receive buffer
inline constexpr qint64 kMaxPictureBytes = 8 << 20;  // a download past this is refused
inline constexpr int kFetchTimeoutMs = 10000;

// A user number or announced name as a bare, harmless file name: directories dropped, every character
// outside letters, digits, ".", "_" and "-" becomes "_". Empty for "", "." and "..".
QString safeFileName(const QString& name);

class PictureLink : public QObject {
    Q_OBJECT
public:
    // `tempDir`: the folder of the picture files (created when missing).
    PictureLink(QString tempDir, QString userNumber, QObject* parent = nullptr);
    ~PictureLink() override;

    // Saves the picture as the own file and serves it to `peer` only; false when no server could start.
    bool serve(const QImage& board, const QHostAddress& peer);
    quint16 servingPort() const;
    // Fetches the peer's picture from `host`; `done` gets the downloaded file, or "" after both channels failed.
    void fetch(const QString& host, std::function<void(const QString& path)> done);
    // Removes the files this link wrote.
    void removeFiles();
    QString ownFile() const;

private:
    struct Fetch;
    void serveConnection(QTcpSocket* s);
    void startFetch(int channel);
    void fetchFailed();

    QString temp_, number_;
    QByteArray picture_;  // what is being served; empty once a transfer ended
    QHostAddress peer_;   // the one address served
    QTcpServer* server_ = nullptr;
    std::unique_ptr<Fetch> fetch_;
    QString downloads_[2];
};

}  // namespace qv::cobbleton
