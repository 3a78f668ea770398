#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

namespace {

TEST(ResourceImages, SkyViewIsA16ColourBitmapWithItsCrossAtTheCentre) {
  QFile file(":/bitmap130");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 30);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(bytes[28], 4) << "bits per pixel";

  QImage sky;
  ASSERT_TRUE(sky.loadFromData(bytes, "BMP"));
  EXPECT_EQ(sky.size(), QSize(155, 155));
  EXPECT_LE(sky.colorCount(), 16);
  EXPECT_EQ(sky.pixelColor(77, 77), QColor(Qt::white));
  EXPECT_EQ(sky.pixelColor(77 + 63, 77), QColor(Qt::white)) << "outer ring, the horizon";
  EXPECT_EQ(sky.pixelColor(77, 77 - 21), QColor(Qt::white)) << "inner ring";
  EXPECT_NE(sky.pixelColor(77 + 10, 77 + 10), QColor(Qt::white)) << "globe between the lines";
}

TEST(ResourceImages, IconIs32By32WithTransparentCorners) {
  QImage icon(":/icon128");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(icon.pixelColor(0, 31).alpha(), 0);
}

}  // namespace
