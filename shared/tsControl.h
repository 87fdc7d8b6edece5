#pragma once
// Picture and label controls that carry the identity of the word they show, so a game can read the
// word back from the control the player clicked. The setters only store: no repaint, no check.
#include <QLabel>
#include <QString>

namespace qv::shared {

// The word identity both controls carry.
class TtsWordTag {
public:
    int WordId() const { return wordId_; }
    int RecNo() const { return recNo_; }
    int Status() const { return status_; }
    void SetWordId(int v) { wordId_ = v; }
    void SetRecNo(int v) { recNo_ = v; }
    void SetStatus(int v) { status_ = v; }

private:
    int wordId_ = 0;
    int recNo_ = 0;
    int status_ = 0;
};

class TtsImage : public QLabel, public TtsWordTag {
    Q_OBJECT
    Q_PROPERTY(int WordId READ WordId WRITE SetWordId)
    Q_PROPERTY(QString Word READ Word WRITE SetWord)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
public:
    using QLabel::QLabel;

    const QString& Word() const { return word_; }
    void SetWord(const QString& v) { word_ = v; }

private:
    QString word_;
};

class TtsLabel : public QLabel, public TtsWordTag {
    Q_OBJECT
    Q_PROPERTY(int WordId READ WordId WRITE SetWordId)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
public:
    using QLabel::QLabel;
};

}  // namespace qv::shared
