#include "mediapak/mediapak.h"
#include "mediapak/musicplayer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmapCache>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv::media;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

namespace {
QSize shown(const QLabel& label) { return label.pixmap().isNull() ? QSize() : label.pixmap().size(); }
}  // namespace

TEST(Mediapak, EveryNameTheProgramAsksForLoadsWhateverItsCase) {
    struct Case {
        const char* name;
        bool jpeg;
        QSize size;  // empty: any size
    } cases[] = {
        {"Head001", true, {49, 57}},  {"head007", true, {49, 57}}, {"HEAD014", true, {49, 57}},
        {"BeamPic", true, {}},        {"wBack", true, {140, 45}},  {"sback", true, {140, 45}},
        {"dBurst", true, {140, 45}},  {"fBurst", true, {140, 45}}, {"dBurst1", true, {140, 45}},
        {"fburst1", true, {140, 45}}, {"TumblePic", true, {}},     {"SelPic", true, {140, 45}},
        {"BackPic", true, {140, 45}}, {"Bottom", false, {}},       {"right", false, {60, 60}},
        {"Error", false, {60, 60}},
    };
    for (const auto& c : cases) {
        QLabel label;
        (c.jpeg ? pLoadJpeg : pLoadBitmap)(&label, c.name);
        ASSERT_FALSE(label.pixmap().isNull()) << c.name;
        if (!c.size.isEmpty()) {
            EXPECT_EQ(shown(label), c.size) << c.name;
        }
    }
    for (int i = 1; i <= 14; ++i)
        EXPECT_FALSE(jpegPicture(QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'))).isNull()) << i;
}

TEST(Mediapak, AvatarsAreDistinct) {
    QSet<QByteArray> seen;
    for (int i = 1; i <= 14; ++i) {
        QImage img = jpegPicture(QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'))).toImage();
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 14);
}

// A picture is decoded once: a window opened again after another one closed (and emptied Qt's pixmap
// cache) gets the same picture without decoding it again.
TEST(Mediapak, APictureIsDecodedOncePerProcess) {
    const QPixmap first = bitmapPicture(QStringLiteral("Bottom"));
    ASSERT_FALSE(first.isNull());
    QPixmapCache::clear();
    EXPECT_EQ(bitmapPicture(QStringLiteral("bottom")).cacheKey(), first.cacheKey());
    const QPixmap jpeg = jpegPicture(QStringLiteral("TumblePic"));
    QPixmapCache::clear();
    EXPECT_EQ(jpegPicture(QStringLiteral("TumblePic")).cacheKey(), jpeg.cacheKey());
}

TEST(Mediapak, UnknownNamesShowAndPlayNothing) {
    QLabel label;
    pLoadJpeg(&label, "Head001");
    ASSERT_FALSE(label.pixmap().isNull());
    pLoadJpeg(&label, "Head015");
    EXPECT_TRUE(label.pixmap().isNull());
    pLoadBitmap(&label, "Right");
    pLoadJpeg(&label, "Right");  // a bitmap is not a JPEG picture
    EXPECT_TRUE(label.pixmap().isNull());
    pLoadBitmap(&label, "Head001");
    EXPECT_TRUE(label.pixmap().isNull());
    pLoadJpeg(&label, nullptr);
    pLoadJpeg(nullptr, "Head001");
    pLoadBitmap(nullptr, "Bottom");
    EXPECT_TRUE(bitmapPicture(QStringLiteral("nothing")).isNull());
    // Without an audio device these return at once, silently.
    pPlaySound("MusPoint");
    pPlaySound("musPoint");
    pPlaySound("NoSuchSound");
    pPlaySound(nullptr);
    EXPECT_TRUE(musicData(QStringLiteral("MusPoint")).isEmpty());
}

TEST(Mediapak, PlayMusicWritesTheFileAndReportsAPlayerThatCannotPlay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setLauncherDir(dir.path());
    EXPECT_EQ(musicFilePath(), dir.path() + QStringLiteral("/Temp/TEMP.MP3"));
    const QByteArray mp3 = musicData(QStringLiteral("musback"));
    ASSERT_GT(mp3.size(), 10000);

    MusicPlayer player;
    const bool playing = pPlayMusic(&player, "Temp\\TEMP.MP3", "MusBack");
    QFile written(musicFilePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), mp3);
    written.close();
    if (!audioAvailable()) {
        EXPECT_FALSE(playing);
        EXPECT_FALSE(player.isPlaying());
        player.play();  // a disabled player shrugs off its buttons
        player.pause();
        player.stop();
    }
    player.close();
    EXPECT_TRUE(QFile::remove(musicFilePath()));

    EXPECT_FALSE(pPlayMusic(&player, "Temp/TEMP.MP3", "NoMusic"));
    EXPECT_FALSE(QFile::exists(musicFilePath()));
    EXPECT_FALSE(pPlayMusic(&player, nullptr, "MusBack"));

    const QString absolute = dir.path() + QStringLiteral("/elsewhere/m.mp3");
    pPlayMusic(nullptr, absolute.toUtf8().constData(), "MUSBACK");
    EXPECT_TRUE(QFile::exists(absolute));

    setLauncherDir(QString());
    EXPECT_FALSE(launcherDir().isEmpty());
}
