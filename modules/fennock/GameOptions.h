#pragma once
// The options of a hand game round, their settings file "Option.ini" (section "BLOCKS") and the
// checks every value gets, whether it comes from the file, the option dialog or the peer.
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace qv::fennock {

struct GameOpt {
    static constexpr int kMinIntervalMs = 1000;
    static constexpr int kMaxIntervalMs = 30000;
    static constexpr int kMinRepeat = 1;
    static constexpr int kMaxRepeat = 6;

    int intervalMs = 15000;  // between two dealt rows
    QString grades;          // word book positions of the option dialog, "0,3,11"
    int repeat = 3;          // how often each card of a batch is dealt

    // Intervals and repeat counts out of range are clamped; the grade list is cleaned.
    GameOpt checked() const;
    friend bool operator==(const GameOpt&, const GameOpt&) = default;
};

constexpr int kMinVoiceSpeed = 60;
constexpr int kMaxVoiceSpeed = 300;
constexpr int kBookPositions = 14;

// The books in the option dialog's order; a book's position is what the grade list stores.
const QStringList& bookNames();

// ' 0, 3 ,,' -> '0,3': no spaces, no empty items, no leading or trailing commas.
QString cleanGrades(const QString& grades);
// Whether the dialog shows `position` checked for `grades` (whole items only: 1 is not in 11).
bool gradeChecked(const QString& grades, int position);
// The database's book numbers (TWord.Tag) of a grade list: positions 0..10 are books 0..10, the
// three 职称 positions 11..13 are books 15..17. Anything that is not a position is dropped.
std::vector<int> gradeBooks(const QString& grades);

// "Option.ini" in `dir`. Reading never fails (defaults, clamped values); writing swallows errors,
// so a read-only folder loses the setting silently.
class OptionFile {
public:
    explicit OptionFile(const QString& dir);
    GameOpt readOptions() const;
    int readVoiceSpeed() const;
    void writeOptions(const GameOpt& opt) const;
    void writeVoiceSpeed(int speed) const;
    QString path() const { return path_; }

private:
    static QString read(const QByteArray& bytes, QByteArrayView key);
    // Sets the keys of our section in one rewrite; every other byte of the file stays as it was.
    void write(std::initializer_list<std::pair<QByteArrayView, QString>> entries) const;
    QString path_;
};

}  // namespace qv::fennock
